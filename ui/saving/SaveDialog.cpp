#include "saving/SaveDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <unistd.h>

namespace {

// Qt's file dialog keeps its history, last folder and view in the user's settings of Qt's own
// (QtProject.conf in the user's configuration folder), which would outlive the program. The
// program keeps no settings, so Qt's user settings are pointed where no file can ever be
// made: reading finds nothing there and writing fails, silently. The window remembers the
// folder for the session itself and hands it to each dialog.
void keepQtSettingsAway()
{
    static const bool kept = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)kept;
}

// Qt's own dialog greys out Save for a name longer than the folder's file system takes, and says
// nothing of why: a line under the name says it while the name is too long. A dialog of the
// desktop's own (no name field of Qt's) says what it says.
void sayWhenTheNameIsTooLong(QFileDialog &dialog)
{
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (name == nullptr || grid == nullptr)
        return;
    auto *reason = new QLabel(&dialog);
    reason->setObjectName(QStringLiteral("nameTooLong"));
    reason->setWordWrap(true);
    reason->setTextFormat(Qt::PlainText);
    reason->hide();
    grid->addWidget(reason, grid->rowCount(), 0, 1, grid->columnCount());
    const auto update = [&dialog, name, reason] {
        // The name as the dialog takes it: in the folder shown, with the file type's suffix when
        // none is typed.
        QString typed = name->text();
        if (!typed.contains(QLatin1Char('.')) && !dialog.defaultSuffix().isEmpty())
            typed += QLatin1Char('.') + dialog.defaultSuffix();
        const QFileInfo file(dialog.directory().absoluteFilePath(typed));
        const long longest =
            ::pathconf(QFile::encodeName(file.absolutePath()).constData(), _PC_NAME_MAX);
        const qsizetype bytes = QFile::encodeName(file.fileName()).size();
        const bool tooLong = longest > 0 && bytes > longest && !file.exists();
        const QString text = tooLong
            ? QStringLiteral("The name is %1 bytes long, longer than the file system allows here "
                             "(%2 bytes): shorten it to save.")
                  .arg(bytes)
                  .arg(longest)
            : QString();
        reason->setText(text);
        reason->setVisible(tooLong);
        name->setAccessibleDescription(text);
    };
    QObject::connect(name, &QLineEdit::textChanged, reason, update);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, reason, update);
    QObject::connect(&dialog, &QFileDialog::filterSelected, reason, update);
}

} // namespace

SaveAnswer askWithFileDialog(QWidget *parent, const SaveQuestion &question)
{
    keepQtSettingsAway();
    QFileDialog dialog(parent, question.caption, question.fileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(question.filters);
    dialog.selectNameFilter(question.selectedFilter);
    dialog.setDefaultSuffix(filterSuffix(question.selectedFilter));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
    sayWhenTheNameIsTooLong(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}

SaveAnswer askRemembering(const AskSaveFileName &ask, QWidget *parent, const QString &caption,
                          const QStringList &filters, QString &lastFilter, QString &folder,
                          const QString &baseName)
{
    const QString suggested =
        QDir(folder).filePath(baseName + QLatin1Char('.') + filterSuffix(lastFilter));
    SaveAnswer answer = ask(parent, {caption, filters, lastFilter, suggested});
    if (answer.fileName.isEmpty())
        return {};
    folder = QFileInfo(answer.fileName).absolutePath();
    if (filters.contains(answer.selectedFilter))
        lastFilter = answer.selectedFilter;
    return answer;
}
