// The window's font as the result lines and the label are drawn in it: Latin letters, digits and
// punctuation from a Latin font, Hangul from a Korean one, at the design's 11 pixels.
#include "ShownForm.h"
#include "controls/DesignFont.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <ostream>

namespace {

bool isHangul(QChar c) { return c.script() == QChar::Script_Hangul; }

bool isKoreanFont(const QRawFont &font)
{
    return QFontDatabase::writingSystems(font.familyName()).contains(QFontDatabase::Korean);
}

struct LineCase {
    const char *name;
    std::string text;
    // The part that has to come from the Latin font in one piece.
    const char *number;
};

void PrintTo(const LineCase &c, std::ostream *out) { *out << c.name; }

class LegibleLines : public testing::TestWithParam<LineCase> {};

TEST_P(LegibleLines, TakeLatinCharactersFromALatinFontAndHangulFromAKoreanOne)
{
    const LineCase &c = GetParam();
    const TForm1 form(nullptr);
    const QString text = QString::fromStdString(c.text);
    QTextLayout layout(text, form.Memo1->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    const auto hangul = std::count_if(text.begin(), text.end(), isHangul);
    qsizetype fromLatin = 0;
    qsizetype fromKorean = 0;
    bool numberInOnePiece = false;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        EXPECT_EQ(font.pixelSize(), 11) << font.familyName().toStdString();
        const QList<quint32> glyphs = run.glyphIndexes();
        (isKoreanFont(font) ? fromKorean : fromLatin) += glyphs.size();
        const QList<quint32> number = font.glyphIndexesForString(QString::fromLatin1(c.number));
        if (!isKoreanFont(font) &&
            std::search(glyphs.begin(), glyphs.end(), number.begin(), number.end()) != glyphs.end())
            numberInOnePiece = true;
    }
    EXPECT_EQ(fromKorean, hangul);
    EXPECT_EQ(fromLatin, text.size() - hangul);
    EXPECT_TRUE(numberInOnePiece) << c.number;
}

INSTANTIATE_TEST_SUITE_P(
    ResultListAndLabel, LegibleLines,
    testing::Values(LineCase{"InsideCount", insideCountPrefix + std::string("788"), " : 788"},
                    LineCase{"Area", areaPrefix + std::string("3.15200"), " : 3.15200"},
                    LineCase{"Error", errorPrefix + std::string("0.33127"), "(%) : 0.33127"},
                    LineCase{"Label", "Number of Random #", "Number of Random #"}),
    [](const testing::TestParamInfo<LineCase> &info) { return info.param.name; });

// The design's family leads the list, a Latin stand-in comes before the Korean one, and every
// control of the left panel shows its text in that list.
TEST(WindowFont, NamesTheDesignFamilyFirstThenALatinAndAKoreanOne)
{
    const TForm1 form(nullptr);
    const QStringList families = form.font().families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.front(), QStringLiteral("MS Sans Serif"));
    const auto writes = [](const QString &family, QFontDatabase::WritingSystem system) {
        return QFontDatabase::writingSystems(family).contains(system);
    };
    const auto latin = std::find_if(families.begin(), families.end(), [&](const QString &f) {
        return writes(f, QFontDatabase::Latin) && !writes(f, QFontDatabase::Korean);
    });
    const auto korean = std::find_if(families.begin(), families.end(), [&](const QString &f) {
        return writes(f, QFontDatabase::Korean);
    });
    ASSERT_NE(latin, families.end()) << families.join(u',').toStdString();
    ASSERT_NE(korean, families.end()) << families.join(u',').toStdString();
    EXPECT_LT(latin, korean);
    for (const QWidget *control : std::initializer_list<const QWidget *>{
             form.Label1, form.btnRun, form.edtNumbers, form.Memo1})
        EXPECT_EQ(control->font().families(), families) << control->objectName().toStdString();
}

struct DpiCase {
    const char *name;
    qreal logicalDpi;
    int pixels;
};

void PrintTo(const DpiCase &c, std::ostream *out) { *out << c.name; }

class FontSize : public testing::TestWithParam<DpiCase> {};

// The design's 11 pixels at the desktop's usual 96 dots per inch; larger where the user has
// raised the font DPI (QT_FONT_DPI, the desktop's font settings), in proportion.
TEST_P(FontSize, FollowsARaisedFontDpi)
{
    const DpiCase &c = GetParam();
    EXPECT_EQ(designFont(c.logicalDpi).pixelSize(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Dpi, FontSize,
    testing::Values(DpiCase{"Default96", 96, 11}, DpiCase{"Raised120", 120, 14},
                    DpiCase{"Raised144", 144, 17}, DpiCase{"Doubled192", 192, 22},
                    DpiCase{"LowerStaysAtTheDesigns", 72, 11}),
    [](const testing::TestParamInfo<DpiCase> &info) { return info.param.name; });

TEST(WindowFont, IsTheDesigns11PixelsAtTheDefaultFontDpi)
{
    const TForm1 form(nullptr);
    ASSERT_EQ(form.screen()->logicalDotsPerInchY(), 96);
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.edtNumbers->font().pixelSize(), 11);
}

} // namespace
