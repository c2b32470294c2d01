// Files written whole or not at all, beside what a name can be: a named pipe, a socket, a
// folder or a link to one of them is refused and left as it is; a file replaced keeps its
// permissions and owner; a name as long as the system allows still saves; and every refusal
// says its reason.
#include "saving/SavedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// The message saveFile raises; empty when it saved.
std::string saveError(const QString &fileName, const QByteArray &contents)
{
    try {
        saveFile(fileName, contents);
    } catch (const Exception &error) {
        // Only `Exception` is turned into text. Anything else thrown passes through and fails the
        // running test by itself.
        return error.Message();
    }
    return {};
}

// Empty both for an empty file and for one that can't be opened, so the tests compare with
// non-empty text.
QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `lstat` describes a link itself rather than what it leads to, and the `S_ISLNK` checks rest on
// that. If the call fails, the failure is recorded and a zeroed struct returned, whose mode
// matches no file type.
struct stat statOf(const QString &fileName)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(fileName).constData(), &info), 0) << fileName.toStdString();
    return info;
}

// Each test gets its own fixture and so its own empty folder, removed with it. The exact listings
// and counts below rely on that.
class SavedFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString inFolder(const QString &name) const { return folder.filePath(name); }
    QStringList filesIn() const
    {
        // `Hidden` is needed to see names with a leading dot, such as the `.save-` temporary
        // files, and `System` to see pipes and sockets. Without them the counts would miss just
        // what the tests look for.
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The assertion leaves only this helper, not the test that called it. The text reaches the
    // disk when `old` closes at the end of the scope.
    void writeOld(const QString &fileName) const
    {
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("saved before");
    }

    QTemporaryDir folder;
};

TEST_F(SavedFile, ANameThatIsOrLeadsToAnythingButARegularFileIsRefusedAndLeftAlone)
{
    const QByteArray pipe = QFile::encodeName(inFolder(QStringLiteral("pipe.png")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    const QByteArray socketName = QFile::encodeName(inFolder(QStringLiteral("socket.png")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroed, so that the path copied below without its terminator still ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for that zero byte. A very long path to the temporary folder stops
    // the test here instead of overrunning `sun_path`.
    ASSERT_LT(static_cast<std::size_t>(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), socketName.size());
    // Binding is what makes the socket's file; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.png")));
    for (const char *link : {"pipe", "socket", "folder"})
        ASSERT_TRUE(QFile::link(inFolder(QString::fromLatin1(link) + QStringLiteral(".png")),
                                inFolder(QString::fromLatin1(link) + QStringLiteral("-link.png"))));

    struct Case {
        const char *name;
        const char *reason;
        const char *leadsTo; // the link's target, named in the message
    };
    const Case cases[] = {
        {"pipe.png", "a named pipe (FIFO), not a regular file", nullptr},
        {"pipe-link.png", "a named pipe (FIFO), not a regular file", "pipe.png"},
        {"socket.png", "a socket, not a regular file", nullptr},
        {"socket-link.png", "a socket, not a regular file", "socket.png"},
        {"folder.png", "a directory, not a regular file", nullptr},
        {"folder-link.png", "a directory, not a regular file", "folder.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = inFolder(QString::fromLatin1(c.name));
        const std::string message = saveError(fileName, "a picture");
        // `rfind` with position 0 matches only at the start: the message opens with the name as it
        // was asked for, even when that is a link.
        EXPECT_EQ(message.rfind("Cannot save \"" + fileName.toStdString() + "\": ", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        if (c.leadsTo != nullptr) {
            // The opening can't satisfy this by accident: `pipe-link.png` doesn't contain
            // `pipe.png`, so the target has to be named separately.
            EXPECT_NE(message.find(inFolder(QString::fromLatin1(c.leadsTo)).toStdString()),
                      std::string::npos)
                << message;
        }
    }
    // Each is still what it was, and no temporary file is left beside them.
    EXPECT_TRUE(S_ISFIFO(statOf(inFolder(QStringLiteral("pipe.png"))).st_mode));
    EXPECT_TRUE(S_ISSOCK(statOf(inFolder(QStringLiteral("socket.png"))).st_mode));
    EXPECT_TRUE(S_ISDIR(statOf(inFolder(QStringLiteral("folder.png"))).st_mode));
    // The picture was not put inside the folder either.
    EXPECT_TRUE(QDir(inFolder(QStringLiteral("folder.png"))).isEmpty());
    for (const char *link : {"pipe-link.png", "socket-link.png", "folder-link.png"})
        EXPECT_TRUE(S_ISLNK(statOf(inFolder(QString::fromLatin1(link))).st_mode)) << link;
    // Three things made and three links to them; a temporary file left over would make seven.
    EXPECT_EQ(filesIn().size(), 6) << filesIn().join(u' ').toStdString();
    ::close(sock);
}

TEST_F(SavedFile, ALinkToAFileSavesToTheFileAndStaysALink)
{
    const QString file = inFolder(QStringLiteral("real.png"));
    const QString link = inFolder(QStringLiteral("link.png"));
    writeOld(file);
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(saveError(link, "new picture"), "");
    EXPECT_EQ(contentsOf(file), QByteArray("new picture"));
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    // A link to a file still to be made makes it.
    const QString dangling = inFolder(QStringLiteral("to-be.png"));
    // The link is made though its target doesn't exist yet; the save has to follow it and create
    // `made.png`.
    ASSERT_TRUE(QFile::link(inFolder(QStringLiteral("made.png")), dangling));
    EXPECT_EQ(saveError(dangling, "made"), "");
    EXPECT_EQ(contentsOf(inFolder(QStringLiteral("made.png"))), QByteArray("made"));
    EXPECT_TRUE(S_ISLNK(statOf(dangling).st_mode));
}

TEST_F(SavedFile, AFileReplacedKeepsItsPermissionsAndItsOwner)
{
    for (const mode_t mode : {mode_t{0444}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(mode);
        // The mode in octal gives each round its own file: 0640 makes `kept640.png`.
        const QString fileName = inFolder(QStringLiteral("kept%1.png").arg(mode, 0, 8));
        writeOld(fileName);
        ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), mode), 0);
        // Asked before the save, since the answer depends on who runs the test: 0444 refuses its
        // ordinary owner but not root, while the other two modes let the owner write.
        const bool mayWrite = ::access(QFile::encodeName(fileName).constData(), W_OK) == 0;
        const std::string message = saveError(fileName, "new picture");
        if (!mayWrite) {
            // Not root: a file this user may not write is not replaced.
            EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
            EXPECT_EQ(contentsOf(fileName), QByteArray("saved before"));
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(contentsOf(fileName), QByteArray("new picture"));
        }
        // Checked after a refusal as well as after a save. The mask drops the file type and keeps
        // the permission bits with set-user-ID, set-group-ID and sticky.
        EXPECT_EQ(statOf(fileName).st_mode & 07777, mode);
    }

    // Root may give a file any owner: a file of another user's stays that user's.
    const QString theirs = inFolder(QStringLiteral("theirs.png"));
    writeOld(theirs);
    // Skipping leaves the test at once, so the owner case has to come after the permission checks.
    if (::chown(QFile::encodeName(theirs).constData(), 4321, 4322) != 0)
        GTEST_SKIP() << "this user may not give a file to another (not root): the owner case "
                        "needs root";
    EXPECT_EQ(saveError(theirs, "new picture"), "");
    EXPECT_EQ(statOf(theirs).st_uid, 4321u);
    EXPECT_EQ(statOf(theirs).st_gid, 4322u);
}

TEST_F(SavedFile, ANewFileGetsThePermissionsTheUmaskAllows)
{
    // The umask belongs to the whole process, so it is put back before anything is checked. A new
    // file's usual 0666 without the bits of 027 gives 0640.
    const mode_t previous = ::umask(027);
    const std::string message = saveError(inFolder(QStringLiteral("new.png")), "new picture");
    ::umask(previous);
    EXPECT_EQ(message, "");
    EXPECT_EQ(statOf(inFolder(QStringLiteral("new.png"))).st_mode & 07777, mode_t{0640});
}

TEST_F(SavedFile, NamesAsLongAsTheSystemAllowsSaveNewOrReplacedAndLongerOnesSayWhy)
{
    // The limit is in bytes and belongs to the file system of this folder. `pathconf` gives -1
    // when there is no limit or it fails, which the next line stops on.
    const long longest = ::pathconf(QFile::encodeName(folder.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    // With a limit of 255 the names have 248, 254 and 255 bytes, `.png` included. A temporary name
    // made by lengthening the file's own would soon pass the limit here.
    for (const long length : {longest - 7, longest - 1, longest}) {
        SCOPED_TRACE(length);
        const QString fileName =
            inFolder(QString(static_cast<qsizetype>(length - 4), u'n') + QStringLiteral(".png"));
        EXPECT_EQ(saveError(fileName, "first"), "");
        // The second save takes the path for a file that already exists.
        EXPECT_EQ(saveError(fileName, "replaced"), "");
        EXPECT_EQ(contentsOf(fileName), QByteArray("replaced"));
    }
    EXPECT_EQ(filesIn().size(), 3) << filesIn().join(u' ').toStdString();

    // One byte over: with a limit of 255, 252 letters and `.png` make 256.
    const QString tooLong =
        inFolder(QString(static_cast<qsizetype>(longest - 3), u'n') + QStringLiteral(".png"));
    const std::string message = saveError(tooLong, "picture");
    EXPECT_NE(message.find("File name too long"), std::string::npos) << message;
    EXPECT_EQ(filesIn().size(), 3);
}

// A signal that ends the program while a large file is being saved takes the temporary file with
// it, as it would end the program without it: the folder holds what it held before.
TEST_F(SavedFile, ASignalThatEndsTheProgramDuringASaveLeavesNoTemporaryFile)
{
    const QString fileName = inFolder(QStringLiteral("runs.csv"));
    writeOld(fileName);
    const QByteArray folderPath = QFile::encodeName(folder.path());
    // Large enough to be written for a good while after its temporary file appears.
    const QByteArray contents(std::size_t(256) << 20, 'x');
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through `_exit`, which runs no destructors; otherwise its copy of
        // the fixture could remove the folder the parent is still using. Codes 1 and 2 both mean
        // it wasn't ended by the signal, and fail the check on `status`.
        if (child == 0) {
            try {
                saveFile(fileName, contents);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(1); // finished before the signal came
        }
        // The signal as soon as the temporary file is there.
        bool seen = false;
        // Looks without pausing, to catch the save while it is still writing; the bound keeps a
        // child that never makes the file from holding the test forever.
        for (int tries = 0; !seen && tries < 2000000; ++tries) {
            DIR *entries = ::opendir(folderPath.constData());
            ASSERT_NE(entries, nullptr);
            while (const dirent *entry = ::readdir(entries))
                seen = seen || std::strncmp(entry->d_name, ".save-", 6) == 0;
            ::closedir(entries);
        }
        // Not fatal, so that the child is still signalled and waited for when no temporary file
        // was seen.
        EXPECT_TRUE(seen);
        ::kill(child, signal);
        int status = 0;
        // The folder is looked at only after the child has ended, when nothing can change it any
        // more.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The program must die of the signal itself: cleaning up and then exiting with a normal
        // code would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(filesIn().join(u' ').toStdString(), "runs.csv");
        EXPECT_EQ(contentsOf(fileName), QByteArray("saved before"));
    }
}

TEST_F(SavedFile, EveryRefusalNamesItsReason)
{
    const QString file = inFolder(QStringLiteral("file"));
    writeOld(file);
    // In order: a folder that doesn't exist, a regular file used as a folder, a name of 300
    // letters, and the folder itself.
    const QString cases[] = {
        inFolder(QStringLiteral("missing/chart.png")),
        file + QStringLiteral("/chart.png"),
        inFolder(QString(300, u'x')),
        inFolder(QStringLiteral(".")),
    };
    for (const QString &fileName : cases) {
        const std::string message = saveError(fileName, "picture");
        SCOPED_TRACE(message);
        // An empty message would mean that the save went through.
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find("Unknown error"), std::string::npos);
        EXPECT_EQ(message.find("system reported no reason"), std::string::npos);
    }
    // Also shows that the folder `missing` was not created on the way.
    EXPECT_EQ(filesIn(), QStringList{QStringLiteral("file")});
}

} // namespace
