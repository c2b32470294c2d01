// Files the window saves are written whole or not at all: the contents go to a temporary file
// in the same folder, which takes the file's name only once all of it is written. A name that
// is a symbolic link saves to the file it leads to; only a regular file is ever replaced.
#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>

class QWidget;

// Writes `contents` to `fileName`. Raises Exception naming the file and the reason when it
// cannot be written; then no new file is left behind and a file already there is unchanged.
// A file replaced keeps its permissions, and its owner and group where this user may give
// them; a new file gets the permissions the user's umask allows. A name that is, or leads to,
// anything but a regular file (a folder, a device, a named pipe, a socket) is refused and the
// thing left alone.
void saveFile(const QString &fileName, const QByteArray &contents);
// The same, and once saved a screen reader is told so ("Saved conv.csv") by a notification of
// `window`, the window that saved.
void saveFile(QWidget &window, const QString &fileName, const QByteArray &contents);

// The error for a file that cannot be saved, e.g. `Cannot save "/x/y.png": Not a directory`.
Exception cannotSave(const QString &fileName, const QString &reason);
