#include "saving/SavedFile.h"

#include "VisibleText.h"
#include "main/ResultAnnouncement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// The reason errno gives. The C library names every error it knows; for one it does not know
// (or none at all) the number is given rather than "Unknown error".
QString reasonFor(int error)
{
    if (error == 0)
        return QStringLiteral("the system reported no reason");
    const char *text = std::strerror(error);
    if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0)
        return QStringLiteral("system error %1").arg(error);
    return QString::fromLocal8Bit(text);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Where a name leads: itself, or through symbolic links the file they name, which may not
// exist yet (a link to a file still to be made).
QString resolvedTarget(const QString &fileName)
{
    QString target = QFileInfo(fileName).absoluteFilePath();
    // As many links in a row as the system follows.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return target;
        target = next;
    }
    return target;
}

// The temporary file of the save under way, for a signal that ends the program meanwhile
// (SIGTERM, SIGINT, SIGHUP): the handler removes it and the signal then ends the program as it
// would have, so that no hidden file is left in the folder. Written on the thread that saves,
// only while `pendingSet` is 0; the handler only unlinks and lets the signal go on.
char pendingPath[4096];
volatile std::sig_atomic_t pendingSet = 0;

extern "C" void removePendingAndEnd(int signal)
{
    if (pendingSet != 0)
        ::unlink(pendingPath);
    // The handler was reset on entry: the signal, raised again, ends the program once it returns.
    ::raise(signal);
}

// Handlers for the signals that end the program by default; one ignored or handled elsewhere
// is left as it is.
void removeTemporaryFilesOnSignals()
{
    static const bool installed = [] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler {};
            handler.sa_handler = removePendingAndEnd;
            sigemptyset(&handler.sa_mask);
            handler.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &handler, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// A temporary file of its own, open for writing, in `folder`: its name is short, so that a
// file whose name is as long as the system allows still has room beside it. While it exists a
// signal that ends the program removes it.
struct TemporaryFile {
    int fd = -1;
    QByteArray path;

    // Once made: the name for the signal handler.
    void made()
    {
        removeTemporaryFilesOnSignals();
        if (static_cast<std::size_t>(path.size()) >= sizeof pendingPath)
            return;
        pendingSet = 0;
        std::memcpy(pendingPath, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        pendingSet = 1;
    }
    // Renamed or removed: nothing for the handler.
    void gone()
    {
        pendingSet = 0;
        path.clear();
    }

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.isEmpty())
            ::unlink(path.constData());
        pendingSet = 0;
    }
};

bool writeAll(int fd, const QByteArray &contents, int &error)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written,
                                  static_cast<std::size_t>(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        written += static_cast<qsizetype>(n);
    }
    return true;
}

mode_t userUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

Exception cannotSave(const QString &fileName, const QString &reason)
{
    const std::string name = visibleText(QDir::toNativeSeparators(fileName).toStdString());
    return Exception("Cannot save \"" + name + "\": " + reason.toStdString());
}

void saveFile(const QString &fileName, const QByteArray &contents)
{
    const QString target = resolvedTarget(fileName);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat existing {};
    bool replacing = false;
    if (::stat(targetPath.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            const QString kind = kindOf(existing.st_mode);
            if (QFileInfo(fileName).absoluteFilePath() != target)
                throw cannotSave(fileName,
                                 QStringLiteral("it leads to \"%1\", which is %2, not a "
                                                "regular file; it was left as it is")
                                     .arg(QDir::toNativeSeparators(target), kind));
            throw cannotSave(fileName,
                             QStringLiteral("it is %1, not a regular file; it was left "
                                            "as it is")
                                 .arg(kind));
        }
        // A file this user may not write is not replaced, though the folder would allow it.
        if (::access(targetPath.constData(), W_OK) != 0)
            throw cannotSave(fileName, reasonFor(errno));
        replacing = true;
    } else if (errno != ENOENT) {
        throw cannotSave(fileName, reasonFor(errno));
    }

    TemporaryFile temporary;
    temporary.path = QFile::encodeName(QFileInfo(target).absolutePath()) + "/.save-XXXXXX";
    temporary.fd = ::mkostemp(temporary.path.data(), O_CLOEXEC);
    if (temporary.fd < 0) {
        const int error = errno;
        temporary.path.clear();
        throw cannotSave(fileName, reasonFor(error));
    }
    temporary.made();
    int error = 0;
    if (!writeAll(temporary.fd, contents, error))
        throw cannotSave(fileName, reasonFor(error));
    if (replacing) {
        // The owner first: a change of owner may clear the set-id bits the mode then restores.
        // Only root, or an owner keeping the group, may give them; otherwise the file becomes
        // this user's, as any file the user writes anew.
        if (::fchown(temporary.fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(temporary.fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {}
        if (::fchmod(temporary.fd, existing.st_mode & 07777) != 0)
            throw cannotSave(fileName, reasonFor(errno));
    } else if (::fchmod(temporary.fd, 0666 & ~userUmask()) != 0) {
        throw cannotSave(fileName, reasonFor(errno));
    }
    // On the disk before it takes the name, so that a crash leaves the old file or the new.
    if (::fsync(temporary.fd) != 0)
        throw cannotSave(fileName, reasonFor(errno));
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        throw cannotSave(fileName, reasonFor(errno));
    if (::rename(temporary.path.constData(), targetPath.constData()) != 0)
        throw cannotSave(fileName, reasonFor(errno));
    temporary.gone();
}

void saveFile(QWidget &window, const QString &fileName, const QByteArray &contents)
{
    saveFile(fileName, contents);
    // One notification a window, shown anew for each file it saves.
    auto *said = window.findChild<ResultAnnouncement *>(QStringLiteral("savedAnnouncement"),
                                                        Qt::FindDirectChildrenOnly);
    if (said == nullptr) {
        said = new ResultAnnouncement(window);
        said->setObjectName(QStringLiteral("savedAnnouncement"));
    }
    said->announce(QStringLiteral("Saved %1").arg(QFileInfo(fileName).fileName()));
}
