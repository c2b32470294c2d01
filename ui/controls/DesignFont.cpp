#include "controls/DesignFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include <functional>
#include <initializer_list>

namespace {

// The first of `preferred` that is installed, else the first installed family that `fits`.
QString installedFamily(std::initializer_list<const char *> preferred,
                        const std::function<bool(const QString &)> &fits)
{
    const QStringList installed = QFontDatabase::families();
    for (const char *family : preferred) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    for (const QString &family : installed) {
        if (fits(family))
            return family;
    }
    return {};
}

bool writes(const QString &family, QFontDatabase::WritingSystem system)
{
    return QFontDatabase::writingSystems(family).contains(system);
}

} // namespace

// The design's "MS Sans Serif", 8 points, characters 11 pixels high. Where it is missing, Qt
// would take the stand-in for a whole run of text by its script: for a result line, Hangul
// with its digits and punctuation would all come from a Korean font, whose full stop reads
// like a comma at this size. Naming a Latin font next and a Korean one after it has Latin
// letters, digits and punctuation drawn in the Latin font and only Hangul in the Korean one.
QFont designFont(qreal logicalDpi)
{
    QStringList families{QStringLiteral("MS Sans Serif")};
    const QString latin = installedFamily(
        {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Cantarell", "Arial", "Helvetica"},
        [](const QString &family) {
            return writes(family, QFontDatabase::Latin) && !writes(family, QFontDatabase::Korean) &&
                !QFontDatabase::isFixedPitch(family);
        });
    if (!latin.isEmpty())
        families.append(latin);
    const QString korean = installedFamily(
        {"NanumGothic", "Noto Sans CJK KR", "Noto Sans KR", "Malgun Gothic", "UnDotum"},
        [](const QString &family) { return writes(family, QFontDatabase::Korean); });
    if (!korean.isEmpty())
        families.append(korean);

    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Where the user has the desktop's text drawn larger (a font DPI above 96, as QT_FONT_DPI or
    // the desktop's font settings give), the design's pixels grow with it; never smaller.
    font.setPixelSize(static_cast<int>(std::lround(11 * std::max<qreal>(1, logicalDpi / 96))));
    return font;
}
