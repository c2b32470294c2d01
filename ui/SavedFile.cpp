#include "SavedFile.h"

#include "VisibleText.h"

#include <QDir>
#include <QSaveFile>

Exception cannotSave(const QString &fileName, const QString &reason)
{
    const std::string name = visibleText(QDir::toNativeSeparators(fileName).toStdString());
    return Exception("Cannot save \"" + name + "\": " + reason.toStdString());
}

void saveFile(const QString &fileName, const QByteArray &contents)
{
    QSaveFile file(fileName);
    // Unbuffered, so that every write reaches the file here and its failure is seen here. A
    // write cut short (a full disk, a file size limit) reports no error itself; the next one
    // does, with the reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotSave(fileName, file.errorString());
    qsizetype written = 0;
    while (written < contents.size()) {
        const qint64 n = file.write(contents.constData() + written, contents.size() - written);
        if (n <= 0)
            throw cannotSave(fileName, file.errorString());
        written += static_cast<qsizetype>(n);
    }
    if (!file.commit())
        throw cannotSave(fileName, file.errorString());
}
