// The file dialog every save asks with: what it says of a name the file system cannot hold.
#include "saving/SaveDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Qt's dialog greys out Save for a name longer than the file system allows: the dialog says
// why while the name is too long, and nothing once it fits, with or without the suffix typed.
TEST(SaveDialog, ANameLongerThanTheFileSystemAllowsIsSaidToBeSo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const long longest = ::pathconf(QFile::encodeName(folder.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    struct Seen {
        QString typed;
        bool saveEnabled = false;
        bool reasonShown = false;
        QString reason;
    };
    const QString stem(static_cast<qsizetype>(longest - 4), u'n');
    // The file type's suffix goes on a name typed without one.
    const QStringList typed{stem + QStringLiteral("n.csv"), stem + QStringLiteral(".csv"),
                            stem + QStringLiteral("n"), stem};
    std::vector<Seen> seen;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer.stop();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (name != nullptr && buttons != nullptr && buttons->button(QDialogButtonBox::Save)) {
            for (const QString &text : typed) {
                name->setText(text);
                QApplication::processEvents();
                const auto *reason = dialog->findChild<QLabel *>(QStringLiteral("nameTooLong"));
                seen.push_back({text, buttons->button(QDialogButtonBox::Save)->isEnabled(),
                                reason != nullptr && reason->isVisible(),
                                reason != nullptr ? reason->text() : QString()});
            }
        }
        dialog->reject();
    });
    timer.start();
    const SaveAnswer answer = askWithFileDialog(nullptr,
                                                {QStringLiteral("Save Data As"),
                                                 {QStringLiteral("CSV (*.csv)")},
                                                 QStringLiteral("CSV (*.csv)"),
                                                 folder.filePath(QStringLiteral("runs.csv"))});
    EXPECT_TRUE(answer.fileName.isEmpty());
    ASSERT_EQ(seen.size(), 4u) << "no file dialog of Qt's";
    const QString tooLong =
        QStringLiteral("The name is %1 bytes long, longer than the file system allows here (%2 "
                       "bytes): shorten it to save.")
            .arg(longest + 1)
            .arg(longest);
    for (const std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(seen[i].typed.size());
        EXPECT_FALSE(seen[i].saveEnabled);
        EXPECT_TRUE(seen[i].reasonShown);
        EXPECT_EQ(seen[i].reason.toStdString(), tooLong.toStdString());
    }
    for (const std::size_t i : {1u, 3u}) {
        SCOPED_TRACE(seen[i].typed.size());
        EXPECT_TRUE(seen[i].saveEnabled);
        EXPECT_FALSE(seen[i].reasonShown);
    }
}

} // namespace
