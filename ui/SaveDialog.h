// Asking the user where to save: the question the window asks, and the file dialog that answers
// it. The dialog keeps nothing of its own between sessions: the program keeps no settings.
#pragma once

#include "SaveTargets.h"

#include <QString>
#include <QStringList>

#include <functional>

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
