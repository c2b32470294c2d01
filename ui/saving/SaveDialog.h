// Asking the user where to save: the question the window asks, and the file dialog that answers
// it. The dialog keeps nothing of its own between sessions: the program keeps no settings.
#pragma once

#include "Exception.h"
#include "saving/SaveTargets.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <new>

class QWidget;

// Where to save: asked of the user with the suggestion in fileName and selectedFilter.
struct SaveQuestion {
    QString caption;
    QStringList filters;
    QString selectedFilter;
    QString fileName;
};

using AskSaveFileName = std::function<SaveAnswer(QWidget *parent, const SaveQuestion &)>;

// The file dialog. A name typed without a suffix gets the selected filter's suffix before the
// dialog asks whether to replace a file of that name.
SaveAnswer askWithFileDialog(QWidget *parent, const SaveQuestion &question);

// Asks with `ask` where to save, suggesting baseName in `folder` with the filter last chosen;
// remembers the answer's folder and, when it is one of `filters`, its filter, for the next
// question of the session. An empty answer when the user cancelled.
SaveAnswer askRemembering(const AskSaveFileName &ask, QWidget *parent, const QString &caption,
                          const QStringList &filters, QString &lastFilter, QString &folder,
                          const QString &baseName);

// Runs a saving or copying command. Its errors leave the handler like every handler's, for the
// application's error box; running out of memory becomes such an error too.
template <class Command>
void runWithMemoryErrorsAsExceptions(Command command)
{
    try {
        command();
    } catch (const std::bad_alloc &) {
        throw Exception("Not enough memory for this: nothing was saved or copied");
    }
}
