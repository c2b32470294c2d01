// The main window as designed: its controls by name, their places at the design size and after
// resizes, the panels' captions, the window's font and texts, the result list, the progress
// bar, the tab order and the first focus, and which keys press Run.
#include "ShownForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <ostream>
#include <utility>

namespace {

// Each row gives an object name, the member that should hold the control and the parent it should
// have, so the look-up by name, the member and the widget tree are checked against one another.
TEST(FormDesign, EveryControlCarriesItsDesignNameAndSitsInItsParent)
{
    TForm1 form(nullptr);
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    const std::vector<std::tuple<const char *, QWidget *, QWidget *>> controls = {
        {"Panel1", form.Panel1, &form},       {"Label1", form.Label1, form.Panel1},
        {"btnRun", form.btnRun, form.Panel1}, {"edtNumbers", form.edtNumbers, form.Panel1},
        {"Memo1", form.Memo1, form.Panel1},   {"ProgressBar1", form.ProgressBar1, form.Panel1},
        {"Panel2", form.Panel2, &form},       {"Chart1", form.Chart1, form.Panel2},
    };
    for (const auto &[name, control, parent] : controls) {
        // Stops the test here on a null member, because the parent check below dereferences it.
        ASSERT_NE(control, nullptr) << name;
        // findChild searches all descendants, so controls inside a panel are found from the form
        // itself.
        EXPECT_EQ(form.findChild<QWidget *>(QString::fromLatin1(name)), control) << name;
        EXPECT_EQ(control->parentWidget(), parent) << name;
    }
}

TEST(FormDesign, WindowHasItsCaptionClientSizePositionAndFont)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form->size(), QSize(947, 723));
    EXPECT_EQ(form->pos(), QPoint(192, 107));
    // family() gives the name that was asked for, not the font the system resolved it to, so this
    // holds even where that font isn't installed.
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    // pixelSize() is -1 for a font set in points, so this also pins that the size is given in
    // pixels and doesn't vary with the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 11);
    // The left panel's controls show their text in the window's font.
    for (const QWidget *control : std::initializer_list<const QWidget *>{
             form->Label1, form->btnRun, form->edtNumbers, form->Memo1})
        EXPECT_EQ(control->font().pixelSize(), 11) << control->objectName().toStdString();
}

TEST(FormDesign, ControlsStartWithTheirDesignedTexts)
{
    const TForm1 form(nullptr);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Number of Random #"));
    EXPECT_EQ(form.btnRun->text(), QStringLiteral("Run"));
    EXPECT_EQ(form.edtNumbers->text(), QStringLiteral("1000"));
    EXPECT_EQ(form.Memo1->Lines(), std::vector<std::string>{"Result..."});
}

TEST(FormDesign, LabelShowsItsWholeTextFromItsDesignedPlace)
{
    const TForm1 form(nullptr);
    const QFontMetrics metrics(form.Label1->font());
    EXPECT_EQ(form.Label1->pos(), QPoint(16, 488));
    EXPECT_EQ(form.Label1->height(), 13);
    // Only a lower bound: the text's width depends on the font actually found, and the next check
    // asks for room for the whole text in that font.
    EXPECT_GE(form.Label1->width(), 102);
    EXPECT_GE(form.Label1->width(), metrics.horizontalAdvance(form.Label1->text()));
}

// Qt delivers a resize event when a window is first shown, so showing the form is enough to clear
// both captions; before that they still stand as constructed.
TEST(FormDesign, PanelsShowTheirCaptionsUntilTheFirstResize)
{
    TForm1 form(nullptr);
    EXPECT_EQ(form.Panel1->Caption(), "Panel1");
    EXPECT_EQ(form.Panel2->Caption(), "Panel2");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Panel1->Caption(), "");
    EXPECT_EQ(form.Panel2->Caption(), "");
}

// Window sizes, each with the places every control must take there.
struct LayoutCase {
    const char *name;
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes, so it must stay in the same namespace as the struct.
void PrintTo(const LayoutCase &c, std::ostream *out) { *out << c.name; }

class FormLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FormLayout, PlacesEveryControlAndClearsTheCaptions)
{
    const auto [name, w, h] = GetParam();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    // Showing the form has already cleared the captions. They are set again so that the empty
    // captions checked at the end can only come from the resize made here.
    form->Panel1->SetCaption("Panel1");
    form->Panel2->SetCaption("Panel2");
    // Qt sends no resize event for a size the window already has, as in the 947 by 723 case, so
    // that case sends the event by hand.
    if (form->size() != QSize(w, h)) {
        ASSERT_TRUE(form.resizeTo(w, h));
    } else {
        // The same size again still runs the resize rule.
        QResizeEvent again(form->size(), form->size());
        QApplication::sendEvent(&*form, &again);
    }

    // The right panel takes what is left beside the 257 pixels of the left one, and the chart lies
    // one pixel inside it: at width 700 they are 443 and 441 wide. At width 200 both would be
    // negative and are held at 0. The result list keeps its height while the bar follows the
    // bottom edge, so at height 300 the bar starts at 266 and overlaps the list, which reaches
    // down to 424.
    const std::vector<std::pair<QWidget *, QRect>> expected = {
        {form->Panel1, QRect(0, 0, 257, h)},
        {form->Memo1, QRect(1, 1, 255, 424)},
        {form->btnRun, QRect(16, 552, 105, 33)},
        {form->edtNumbers, QRect(16, 512, 137, 21)},
        {form->ProgressBar1, QRect(1, h - 34, 255, 33)},
        {form->Panel2, QRect(257, 0, std::max(0, w - 257), h)},
        {form->Chart1, QRect(1, 1, std::max(0, w - 259), h - 2)},
    };
    for (const auto &[control, place] : expected)
        EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
    // Only the position is compared, since the label's width depends on the font.
    EXPECT_EQ(form->Label1->pos(), QPoint(16, 488));
    EXPECT_EQ(form->Panel1->Caption(), "");
    EXPECT_EQ(form->Panel2->Caption(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormLayout,
                         testing::Values(LayoutCase{"DesignSize", 947, 723},
                                         LayoutCase{"Larger", 1400, 1000},
                                         LayoutCase{"Smaller", 700, 500},
                                         LayoutCase{"ShorterThanTheResultListAndBar", 800, 300},
                                         LayoutCase{"NarrowerThanTheLeftPanel", 200, 600}),
                         [](const testing::TestParamInfo<LayoutCase> &info) {
                             // Used as part of the test's name, so each name must be unique and
                             // made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST(ResultList, IsEditableByTheUser)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    form->Memo1->setFocus();
    // Moves the cursor behind the existing text, so that the typed characters are appended to it.
    QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->Memo1, " typed");
    EXPECT_EQ(form->Memo1->Lines(), std::vector<std::string>{"Result... typed"});
}

TEST(ResultList, WrapsLongLinesAndShowsNoScrollBars)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "word ";
    form->Memo1->addLine(longLine);
    // Far more lines than the list can show at once, so a scroll bar shown as needed would appear.
    for (int i = 0; i < 200; ++i)
        form->Memo1->addLine("line " + std::to_string(i));
    QApplication::processEvents();

    // Block 0 is the initial "Result..." line, so the long line is block 1. Wrapping leaves it a
    // single block and splits only its layout into several lines.
    const QTextBlock wrapped = form->Memo1->document()->findBlockByNumber(1);
    ASSERT_NE(wrapped.layout(), nullptr);
    EXPECT_GT(wrapped.layout()->lineCount(), 1);
    EXPECT_FALSE(form->Memo1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(form->Memo1->horizontalScrollBar()->isVisible());
}

TEST(ResultList, ScrollsWithTheWheelAndTheKeysWithoutScrollBars)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    for (int i = 0; i < 200; ++i)
        form->Memo1->addLine("line " + std::to_string(i));
    QScrollBar *scroll = form->Memo1->verticalScrollBar();
    // Starts from the top, wherever adding the lines left the view, so that both the wheel and
    // Ctrl+End have room to scroll down.
    form->Memo1->moveCursor(QTextCursor::Start);
    QApplication::processEvents();
    ASSERT_EQ(scroll->value(), 0);

    QWidget *viewport = form->Memo1->viewport();
    const QPointF inside(viewport->width() / 2.0, viewport->height() / 2.0);
    // An angle delta of -120 is one notch towards the user, which scrolls down. The event goes to
    // the viewport, the widget that receives the wheel in a Qt scroll area.
    QWheelEvent wheel(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(scroll->value(), 0);

    const int afterWheel = scroll->value();
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(scroll->value(), afterWheel);
    QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(scroll->value(), 0);
}

// Without a font that has Hangul, the result lines would show as boxes: glyph 0 of a font.
TEST(ResultList, ShowsTheKoreanPrefixesWithRealGlyphs)
{
    const TForm1 form(nullptr);
    for (const char *prefix : {insideCountPrefix, areaPrefix, errorPrefix}) {
        const QString text = QString::fromUtf8(prefix);
        QTextLayout layout(text, form.Memo1->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        // Each glyph run uses a single font, so text drawn with a fallback font comes as a run of
        // its own and its glyph numbers are checked against that font.
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << "a box in " << prefix << " (font "
                                     << run.rawFont().familyName().toStdString() << ")";
                ++glyphs;
            }
        }
        // Without a lower bound the loops would pass on a layout that produced no glyphs. Spaces
        // are left out of it: "ab c" would need at least 3.
        EXPECT_GE(glyphs, text.size() - text.count(QLatin1Char(' '))) << prefix;
    }
}

TEST(ProgressBar, StartsAtZeroWithMinimumZero)
{
    const TForm1 form(nullptr);
    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    EXPECT_EQ(form.ProgressBar1->Max(), 100);
}

TEST(Focus, StartsOnRunAndTabFollowsTheDesignedOrder)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    EXPECT_EQ(QApplication::focusWidget(), form->btnRun);
    // Focus starts on Run, so the first Tab wraps round to the count box and the third comes back
    // to Run. The result list must pass Tab on rather than insert it as text.
    const std::vector<QWidget *> order = {form->edtNumbers, form->Memo1, form->btnRun};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
}

struct KeyCase {
    const char *name;
    bool onRunButton; // else in the count box
    Qt::Key key;
    bool pressesRun;
};

void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, PressRunOnlyOnTheFocusedButton)
{
    const KeyCase &c = GetParam();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    // The two controls have different pointer types, so one is cast to the common base to give the
    // conditional a type.
    QWidget *target = c.onRunButton ? static_cast<QWidget *>(form->btnRun) : form->edtNumbers;
    target->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); }));
    QTest::keyClick(target, c.key);
    QApplication::processEvents();

    // A run appends three lines to the initial one. The count box still holds its initial 1000,
    // which gives the number of points and the bar's new maximum; with no run the maximum stays at
    // 100.
    EXPECT_EQ(form->Memo1->Lines().size(), c.pressesRun ? 4u : 1u);
    EXPECT_EQ(form->Series3->Count(), c.pressesRun ? 1000 : 0);
    EXPECT_EQ(form->ProgressBar1->Max(), c.pressesRun ? 1000 : 100);
}

// Qt::Key_Return is the main Enter key and Qt::Key_Enter the keypad's, so the count box is tried
// with both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    testing::Values(KeyCase{"EnterInTheCountBox", false, Qt::Key_Return, false},
                    KeyCase{"KeypadEnterInTheCountBox", false, Qt::Key_Enter, false},
                    KeyCase{"EscapeInTheCountBox", false, Qt::Key_Escape, false},
                    KeyCase{"SpaceOnRun", true, Qt::Key_Space, true},
                    KeyCase{"EnterOnRun", true, Qt::Key_Return, true},
                    KeyCase{"EscapeOnRun", true, Qt::Key_Escape, false}),
    [](const testing::TestParamInfo<KeyCase> &info) { return info.param.name; });

TEST(CountBox, TakesAnyTextOfAnyLength)
{
    const TForm1 form(nullptr);
    form.edtNumbers->clear();
    const QString text(100000, QLatin1Char('7'));
    // insert() applies the length limit and any validator, while setText() skips the validator. A
    // line edit holds 32767 characters by default, so 100000 come through whole only if that limit
    // has been raised.
    form.edtNumbers->insert(text);
    EXPECT_EQ(form.edtNumbers->text(), text);
}

} // namespace
