// Runs through the window, clicked with real mouse events: the reference results of the first
// runs after start, counts the run refuses, a click handled inside a run, the bound on runs
// inside runs, and running out of memory for the points.
#include "ErrorBoxes.h"
#include "ShownForm.h"
#include "main/ResultAnnouncement.h"
#include "run/ResultLanguageChoice.h"

#include "EstimationRun.h"
#include "Exception.h"
#include "MemoryGuard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

namespace {

int redPoints(const TPointSeries &series)
{
    int red = 0;
    for (int i = 0; i < series.Count(); ++i)
        red += series.ValueColor(i) == clRed;
    return red;
}

using FirstRuns = FromProcessStart;

TEST_F(FirstRuns, GiveTheReferenceResultsThroughTheWindow)
{
    ErrorBoxes boxes;
    form->clickRun();
    const auto first = resultLines(788, "3.15200", "0.33127");
    EXPECT_EQ((*form)->Memo1->Lines(), linesAfter({"Result..."}, {first}));
    EXPECT_EQ((*form)->ProgressBar1->Position(), 0);
    EXPECT_EQ((*form)->ProgressBar1->Max(), 1000);
    EXPECT_EQ((*form)->ProgressBar1->value(), 0);
    EXPECT_EQ((*form)->Series3->Count(), 1000);
    EXPECT_EQ(redPoints(*(*form)->Series3), 788);

    form->clickRun();
    EXPECT_EQ((*form)->Memo1->Lines(),
              linesAfter({"Result..."}, {first, resultLines(806, "3.22400", "2.62310")}));
    EXPECT_EQ((*form)->Series3->Count(), 1000);
    EXPECT_EQ(redPoints(*(*form)->Series3), 806);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FirstRuns, AppendTheirLinesBelowWhatTheUserTyped)
{
    TMemo *memo = (*form)->Memo1;
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "my own note");
    form->clickRun();
    EXPECT_EQ(memo->Lines(),
              linesAfter({"Result...", "my own note"}, {resultLines(788, "3.15200", "0.33127")}));
}

// Result Language: English from the next run on, through the translation built into the
// program, the words the command-line tool's --language en prints; the lines before stay, and
// what is said and saved are the lines as shown.
TEST_F(FirstRuns, ShowTheirLinesInTheResultLanguageChosen)
{
    ResultLanguageChoice &language = (*form)->resultLanguage();
    EXPECT_EQ(ResultLanguageChoice::languages(), (QStringList{"ko", "en"}));
    EXPECT_EQ(language.languageAction(QStringLiteral("en"))->text(), QStringLiteral("English"));
    EXPECT_EQ(language.languageAction(QStringLiteral("ko"))->text(),
              QStringLiteral("Korean (한국어)"));
    language.languageAction(QStringLiteral("en"))->trigger();
    EXPECT_EQ(language.language(), QStringLiteral("en"));
    form->clickRun();
    const std::vector<std::string> english{"Points inside the circle: 788",
                                           "Area of the circle: 3.15200", "Error (%): 0.33127"};
    EXPECT_EQ((*form)->Memo1->Lines(), linesAfter({"Result..."}, {english}));
    EXPECT_EQ((*form)->Announcement().text().toStdString(),
              english[0] + "\n" + english[1] + "\n" + english[2]);
    language.languageAction(QStringLiteral("ko"))->trigger();
    form->clickRun();
    EXPECT_EQ((*form)->Memo1->Lines(),
              linesAfter({"Result..."}, {english, resultLines(806, "3.22400", "2.62310")}));
    EXPECT_FALSE(language.setLanguage(QStringLiteral("fr")));
    EXPECT_EQ(language.language(), QStringLiteral("ko"));
}

// The estimation run's message for a count it refuses, taken from the run itself.
class CountOnly final : public WindowOperations {
public:
    explicit CountOnly(std::string text) : text_(std::move(text)) {}
    std::string pointCountText() override { return text_; }
    void setProgressMax(std::int32_t) override { ADD_FAILURE() << "the run went on"; }
    void setProgressPosition(std::int32_t) override { ADD_FAILURE() << "the run went on"; }
    void processMessages() override { ADD_FAILURE() << "the run went on"; }
    std::int32_t pointCount() override { return 0; }
    void clearPoints() override { ADD_FAILURE() << "the run went on"; }
    void addPoint(double, double, const std::string &, TColor) override
    {
        ADD_FAILURE() << "the run went on";
    }
    void appendResultLine(const std::string &) override { ADD_FAILURE() << "the run went on"; }
    void appendResult(const RunResult &) override { ADD_FAILURE() << "the run went on"; }

private:
    std::string text_;
};

std::string refusal(const std::string &text)
{
    CountOnly window(text);
    try {
        runEstimation(window);
    } catch (const Exception &error) {
        return error.Message();
    }
    return "(accepted)";
}

struct RefusedCase {
    const char *name;
    std::string text;
    // How the box quotes the text, where that is the point of the case.
    const char *quoted = nullptr;
};

void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.name; }

class RefusedCounts : public FromProcessStart, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCounts, ShowOneErrorBoxAndChangeNothing)
{
    const std::string &text = GetParam().text;
    TForm1 &window = **form;
    const auto first = resultLines(788, "3.15200", "0.33127");
    form->clickRun();
    ASSERT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));
    const double lastX = window.Series3->XValue(999);
    const double lastY = window.Series3->YValue(999);

    ErrorBoxes boxes;
    window.edtNumbers->setText(QString::fromStdString(text));
    form->clickRun();
    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownBox &box = boxes.shown().front();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("circle-area"));
    EXPECT_EQ(box.text.toStdString(), refusal(text));
    EXPECT_NE(box.text, QString());
    // The box shows the message as it reads, whatever the count text held.
    EXPECT_EQ(box.format, Qt::PlainText);
    for (const QChar ch : box.text) {
        EXPECT_FALSE(ch.category() == QChar::Other_Control) << box.text.toStdString();
    }
    if (GetParam().quoted != nullptr) {
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(GetParam().quoted)))
            << box.text.toStdString();
    }

    EXPECT_EQ(window.edtNumbers->text().toStdString(), text);
    EXPECT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));
    EXPECT_EQ(window.ProgressBar1->Max(), 1000);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);
    ASSERT_EQ(window.Series3->Count(), 1000);
    EXPECT_EQ(window.Series3->XValue(999), lastX);
    EXPECT_EQ(window.Series3->YValue(999), lastY);

    // The next run goes on from where the last good one ended, as if nothing had happened.
    form->runWith("1000");
    EXPECT_EQ(window.Memo1->Lines(),
              linesAfter({"Result..."}, {first, resultLines(806, "3.22400", "2.62310")}));
    EXPECT_EQ(boxes.shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedCounts,
    testing::Values(RefusedCase{"Letters", "abc"}, RefusedCase{"Empty", ""},
                    RefusedCase{"Zero", "0"}, RefusedCase{"Negative", "-5"},
                    RefusedCase{"OneAboveTheLargestInteger", "2147483648"},
                    RefusedCase{"FortyThousandDigits", std::string(40000, '9')},
                    RefusedCase{"Hangul", "천"}, RefusedCase{"Markup", "<b>x</b>", "'<b>x</b>'"},
                    RefusedCase{"EscapeSequence", "\x1B[2J", "'\\x1B[2J'"},
                    RefusedCase{"BackslashAsTyped", "1\\x1B", "'1\\\\x1B'"},
                    RefusedCase{"RightToLeftOverride",
                                "\xE2\x80\xAE"
                                "01",
                                "'\\u202E01'"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

using NestedRun = FromProcessStart;

TEST_F(NestedRun, ClickWaitingAtTheFirstEventPassRunsInsideAndTheOuterRunGoesOn)
{
    TForm1 &window = **form;
    postClick(window.btnRun);
    form->clickRun();
    EXPECT_EQ(window.Memo1->Lines(),
              linesAfter({"Result..."},
                         {resultLines(781, "3.12400", "0.55999"),
                          resultLines(806, "3.22400", "2.62310")}));
    EXPECT_EQ(window.Series3->Count(), 1999);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);
    EXPECT_EQ(window.ProgressBar1->Max(), 1000);
}

// Enter held down on the focused Run button: every event pass of every run handles one more
// press, so each press starts a run inside the one before.
class EnterHeldOnRun {
public:
    explicit EnterHeldOnRun(TForm1 &form, const ErrorBoxes &boxes)
        : window_(form.windowHandle()), boxes_(boxes)
    {
        arm();
    }

    // Stack addresses seen at each press, outermost first.
    std::vector<std::uintptr_t> stack;

private:
    void arm()
    {
        QTimer::singleShot(0, [this] { press(); });
    }
    void press()
    {
        // While the error box is up it has the keyboard; the test lets go of the key.
        if (QApplication::activeModalWidget() != nullptr || !boxes_.shown().empty() ||
            stack.size() > 2 * TForm1::maxRunsInProgress)
            return;
        const int marker = 0;
        stack.push_back(reinterpret_cast<std::uintptr_t>(&marker));
        arm();
        QTest::simulateEvent(window_, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
    }

    QWindow *window_;
    const ErrorBoxes &boxes_;
};

TEST(RunsInsideRuns, StopAtTheBoundWithOneErrorAndLittleOfTheStack)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    ASSERT_EQ(QApplication::focusWidget(), form->btnRun);
    form->edtNumbers->setText(QStringLiteral("1"));

    ErrorBoxes boxes;
    std::optional<EnterHeldOnRun> key;
    QTimer::singleShot(0, [&] { key.emplace(*form, boxes); });
    form.clickRun();

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown().front().text.startsWith(QStringLiteral("Too many runs at once")))
        << boxes.shown().front().text.toStdString();
    // The outer run of the click and one run for each press up to the bound.
    EXPECT_EQ(form->Memo1->Lines().size(), 1u + 3u * TForm1::maxRunsInProgress);
    ASSERT_EQ(key->stack.size(), static_cast<std::size_t>(TForm1::maxRunsInProgress));

    const std::uintptr_t used = key->stack.front() - key->stack.back();
    const double perRun = static_cast<double>(used) / (key->stack.size() - 1);
    testing::Test::RecordProperty("stack_bytes_per_run_inside_a_run", static_cast<int>(perRun));
    std::printf("stack per run inside a run: %.0f bytes; %zu runs: %zu KiB\n", perRun,
                key->stack.size(), static_cast<std::size_t>(used / 1024));
    // The runs at the bound leave most of the stack to the error box and the rest.
    rlimit stackLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stackLimit), 0);
    const rlim_t limit =
        stackLimit.rlim_cur == RLIM_INFINITY ? rlim_t(8) << 20 : stackLimit.rlim_cur;
    EXPECT_LT(used, limit / 4);
}

using OutOfMemory = FromProcessStart;

// The count an out-of-memory box ends on, as the box groups it ("1,572,864"): its digits in
// groups of three, the first of one to three, read as a number; -1 where they are not so grouped.
long long groupedCountAtTheEnd(const std::string &text, const std::string &before)
{
    static const std::regex grouped(R"([1-9][0-9]{0,2}(,[0-9]{3})*|0)");
    if (!text.starts_with(before) || !std::regex_match(text.substr(before.size()), grouped))
        return -1;
    std::string digits = text.substr(before.size());
    std::erase(digits, ',');
    return std::stoll(digits);
}

// A count the points cannot fit is refused before the run starts: nothing changes, no random
// number is drawn, and the next run gives what it would have given without the refused one.
TEST_F(OutOfMemory, CountThatCannotFitIsRefusedBeforeTheRunStarts)
{
    TForm1 &window = **form;
    const auto first = resultLines(788, "3.15200", "0.33127");
    form->clickRun();
    ASSERT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));

    TPointSeries::setMemoryBudget(8u << 20);
    ErrorBoxes boxes;
    form->runWith("2000000");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, QStringLiteral("Not enough memory for 2000000 points"));
    EXPECT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));
    EXPECT_EQ(window.Series3->Count(), 1000);
    EXPECT_EQ(redPoints(*window.Series3), 788);
    EXPECT_EQ(window.ProgressBar1->Max(), 1000);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);

    form->runWith("1000");
    EXPECT_EQ(window.Memo1->Lines(),
              linesAfter({"Result..."}, {first, resultLines(806, "3.22400", "2.62310")}));
    EXPECT_EQ(boxes.shown().size(), 1u);
    TPointSeries::setMemoryBudget(0);
}

// Memory that goes elsewhere while the run goes on: the run stops with a clear error, the
// progress bar returns to 0, and the window goes on.
TEST_F(OutOfMemory, RunRaisesAClearErrorAndTheWindowGoesOn)
{
    TForm1 &window = **form;
    const auto first = resultLines(788, "3.15200", "0.33127");
    form->clickRun();
    ASSERT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));

    // The run's first event pass finds the budget cut, as if another program took the rest.
    QTimer::singleShot(0, [] { TPointSeries::setMemoryBudget(8u << 20); });
    ErrorBoxes boxes;
    form->runWith("2000000");
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The count typed, not the points the series could not take; the points made before.
    EXPECT_EQ(groupedCountAtTheEnd(boxes.shown().front().text.toStdString(),
                                   "Not enough memory for 2000000 points; the run stopped after "),
              window.Series3->Count());
    EXPECT_EQ(window.Memo1->Lines(), linesAfter({"Result..."}, {first}));
    EXPECT_GT(window.Series3->Count(), 0);
    EXPECT_LT(window.Series3->Count(), 2000000);
    EXPECT_EQ(window.ProgressBar1->Max(), 2000000);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);

    form->runWith("1000");
    const std::vector<std::string> lines = window.Memo1->Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], insideCountPrefix + std::to_string(redPoints(*window.Series3)));
    EXPECT_EQ(window.Series3->Count(), 1000);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);
    EXPECT_EQ(window.ProgressBar1->Max(), 1000);
    EXPECT_EQ(boxes.shown().size(), 1u);
    TPointSeries::setMemoryBudget(0);
}

// A run started inside another leaves its points for the outer run to add to: the guard counts
// them all, so the outer run ends in the box too, which names the points the outer run made
// itself, and the next run works.
TEST_F(OutOfMemory, PointsOfARunInsideARunAreCountedWithTheOuterRunsOwn)
{
    TForm1 &window = **form;
    // Room for six chunks of points: either run alone fits, both together do not.
    TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() +
                                  6 * (PointStore::chunkBytes + PointStore::attributeBytes(1)) +
                                  (std::size_t(1) << 20));
    ErrorBoxes boxes;
    // Handled at the outer run's first event pass, after its first point: a run of the same count.
    postClick(window.btnRun);
    form->runWith("1000000");
    ASSERT_EQ(boxes.shown().size(), 1u);
    const int count = window.Series3->Count();
    EXPECT_GT(count, 1000000);
    // The inner run's points stay, and the outer run's first point was cleared by the inner run.
    EXPECT_EQ(groupedCountAtTheEnd(boxes.shown().front().text.toStdString(),
                                   "Not enough memory for 1000000 points; the run stopped after "),
              count - 1000000 + 1);
    EXPECT_EQ(window.Memo1->Lines().size(), 4u) << "the inner run's lines, not the outer's";
    EXPECT_EQ(window.ProgressBar1->Position(), 0);

    form->runWith("1000");
    EXPECT_EQ(window.Memo1->Lines().size(), 7u);
    EXPECT_EQ(window.Series3->Count(), 1000);
    EXPECT_EQ(boxes.shown().size(), 1u);
    TPointSeries::setMemoryBudget(0);
}

} // namespace
