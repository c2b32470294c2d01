// Files the window saves are written whole or not at all: the contents go to a temporary file
// in the same folder, which takes the file's name only once all of it is written.
#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>

// Writes `contents` to `fileName`. Raises Exception naming the file and the reason when it
// cannot be written; then no new file is left behind and a file already there is unchanged.
void saveFile(const QString &fileName, const QByteArray &contents);

// The error for a file that cannot be saved, e.g. `Cannot save "/x/y.png": Not a directory`.
Exception cannotSave(const QString &fileName, const QString &reason);
