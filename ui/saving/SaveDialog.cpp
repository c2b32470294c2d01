#include "saving/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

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
