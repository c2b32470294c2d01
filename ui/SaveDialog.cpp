/*
 * Asks for a file name in a modal dialog and returns it with the filter selected at the end, or an
 * empty answer on cancel.
 */
#include "SaveDialog.h"

#include <QFileDialog>

SaveAnswer askWithFileDialog(QWidget *parent, const SaveQuestion &question)
{
    QFileDialog dialog(parent, question.caption, question.fileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(question.filters);
    dialog.selectNameFilter(question.selectedFilter);
    dialog.setDefaultSuffix(filterSuffix(question.selectedFilter));
    // Without this, a bare name typed after switching filters would get the first filter's suffix.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}
