/*
 * Works out from the dialog's answer the name and the form of the file to write. pictureTarget and
 * resultsTarget both complete the name through savedFileName first and then read the form from its
 * suffix, so a typed suffix outranks the selected filter. The filter counts for a missing suffix
 * and, among the PNG filters, for the scale.
 */
#include "saving/SaveTargets.h"

#include "saving/SavedFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct PictureFilter {
    const char *text;
    PictureFormat format;
    int pngScale;
};

// The texts serve as keys too: pictureTarget finds the scale by comparing the answer's filter with
// them, and filterSuffix reads the suffix from their brackets.
constexpr PictureFilter pictureFilterTable[] = {
    {"PNG image (*.png)", PictureFormat::Png, 1},
    {"PNG image, twice the size (*.png)", PictureFormat::Png, 2},
    {"PNG image, four times the size (*.png)", PictureFormat::Png, 4},
    {"SVG drawing (*.svg)", PictureFormat::Svg, 1},
    {"PDF document (*.pdf)", PictureFormat::Pdf, 1},
};

} // namespace

QString savedFileName(const SaveAnswer &answer)
{
    const QString suffix = filterSuffix(answer.selectedFilter);
    const QString &fileName = answer.fileName;
    // "plot.v2" already has a suffix, "v2", and stays as typed; pictureTarget then refuses it.
    if (!QFileInfo(fileName).suffix().isEmpty() || suffix.isEmpty())
        return fileName;
    return fileName + (fileName.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
        suffix;
}

QString filterSuffix(const QString &filter)
{
    // Captures the first suffix alone, so "(*.jpg *.jpeg)" would give "jpg"; without a match the
    // capture is empty.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

QStringList pictureFilters()
{
    QStringList filters;
    for (const PictureFilter &filter : pictureFilterTable)
        filters << QString::fromLatin1(filter.text);
    return filters;
}

QStringList resultsFilters()
{
    return {QStringLiteral("Text (*.txt)"), QStringLiteral("CSV, one row per run (*.csv)")};
}

PictureTarget pictureTarget(const SaveAnswer &answer)
{
    PictureTarget target;
    target.fileName = savedFileName(answer);
    const QString suffix = QFileInfo(target.fileName).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        target.format = PictureFormat::Png;
        // A .png name typed under the SVG filter matches no PNG row and keeps scale 1.
        for (const PictureFilter &filter : pictureFilterTable)
            if (answer.selectedFilter == QLatin1String(filter.text) &&
                filter.format == PictureFormat::Png)
                target.pngScale = filter.pngScale;
    } else if (suffix == QLatin1String("svg")) {
        target.format = PictureFormat::Svg;
    } else if (suffix == QLatin1String("pdf")) {
        target.format = PictureFormat::Pdf;
    } else {
        throw cannotSave(target.fileName,
                         QStringLiteral("a picture is saved as PNG, SVG or PDF; give the name the "
                                        "suffix .png, .svg or .pdf"));
    }
    return target;
}

ResultsTarget resultsTarget(const SaveAnswer &answer)
{
    ResultsTarget target;
    target.fileName = savedFileName(answer);
    target.csv =
        QFileInfo(target.fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    return target;
}
