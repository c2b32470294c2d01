// The results saved from the result list's own context menu: its standard entries kept, the
// list as UTF-8 text, the runs' numbers as CSV whatever the user did to the list, runs inside
// runs in the order they finished, and a file that cannot be written.
#include "ContextMenus.h"
#include "ErrorBoxes.h"
#include "ShownForm.h"

#include "saving/ResultsFile.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

namespace {

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Table = std::vector<std::vector<std::string>>;

// What the list shows after `prefix` on the lines that start with it, in order.
std::vector<std::string> shownAfter(const std::vector<std::string> &lines, const char *prefix)
{
    std::vector<std::string> values;
    for (const std::string &line : lines)
        if (line.starts_with(prefix))
            values.push_back(line.substr(std::string(prefix).size()));
    return values;
}

const QString textFilter = QStringLiteral("Text (*.txt)");
const QString csvFilter = QStringLiteral("CSV, one row per run (*.csv)");

// Two runs of 1000 from process start, then the result list saved through its context menu.
class SaveResults : public FromProcessStart {
protected:
    void SetUp() override
    {
        FromProcessStart::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        answers.emplace((*form)->saving());
    }

    QString inFolder(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Right-clicks the list and picks "Save Results As…", answering with `fileName`; gives
    // the menu's entries' texts and object names.
    std::pair<QStringList, QStringList> saveThroughMenu(const QString &fileName,
                                                        const QString &filter)
    {
        answers->answer = {fileName, filter};
        MenuChoice choice(QStringLiteral("Save Results As\u2026"));
        TMemo *memo = (*form)->Memo1;
        rightClick(memo->viewport(), memo->viewport()->rect().center());
        EXPECT_TRUE(choice.picked());
        return {choice.entries(), choice.names()};
    }

    QTemporaryDir folder;
    std::optional<FileAnswers> answers;
};

TEST_F(SaveResults, TheListsMenuKeepsItsStandardEntriesAndAddsSaveResults)
{
    const auto [entries, names] = saveThroughMenu(inFolder("r.txt"), textFilter);
    for (const char *standard : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "select-all"})
        EXPECT_TRUE(names.contains(QLatin1String(standard))) << standard;
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.back(), QStringLiteral("Save Results As\u2026"));
    EXPECT_EQ(entries[entries.size() - 2], QString()) << "a separator before it";
    ASSERT_EQ(answers->questions.size(), 1u);
    EXPECT_EQ(answers->questions.front().filters, resultsFilters());
    EXPECT_EQ(answers->questions.front().selectedFilter, textFilter);
}

TEST_F(SaveResults, TextIsTheListAsShownAndCsvTheRunsNumbersAsTheLinesShowThem)
{
    form->clickRun();
    form->runWith("37");
    TForm1 &window = **form;
    const std::vector<std::string> lines = window.Memo1->Lines();

    saveThroughMenu(inFolder("results.txt"), textFilter);
    QByteArray expectedText;
    for (const std::string &line : lines)
        expectedText += QByteArray::fromStdString(line) + '\n';
    EXPECT_EQ(contentsOf(inFolder("results.txt")), expectedText);
    EXPECT_TRUE(contentsOf(inFolder("results.txt")).contains("원의 넓이 : 3.15200\n"));

    saveThroughMenu(inFolder("results.csv"), textFilter);
    const Table rows = csvRows(contentsOf(inFolder("results.csv")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"run", "points", "inside", "area", "error_percent"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "1000", "788", "3.15200", "0.33127"}));
    EXPECT_EQ(rows[2][0], "2");
    EXPECT_EQ(rows[2][1], "37");
    // Every number as the list shows it.
    const auto inside = shownAfter(lines, insideCountPrefix);
    const auto area = shownAfter(lines, areaPrefix);
    const auto error = shownAfter(lines, errorPrefix);
    ASSERT_EQ(inside.size(), 2u);
    for (std::size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(rows[run + 1].size(), 5u);
        EXPECT_EQ(rows[run + 1][2], inside[run]);
        EXPECT_EQ(rows[run + 1][3], area[run]);
        EXPECT_EQ(rows[run + 1][4], error[run]);
    }
}

TEST_F(SaveResults, CsvComesFromTheRunsTextFromTheListAsTheUserEditedIt)
{
    form->clickRun();
    form->clickRun();
    TMemo *memo = (*form)->Memo1;
    memo->setPlainText(QStringLiteral("only my notes"));

    saveThroughMenu(inFolder("edited"), textFilter);
    EXPECT_EQ(contentsOf(inFolder("edited.txt")), QByteArray("only my notes\n"));

    saveThroughMenu(inFolder("edited"), csvFilter);
    EXPECT_EQ(contentsOf(inFolder("edited.csv")),
              QByteArray("run,points,inside,area,error_percent\n"
                         "1,1000,788,3.15200,0.33127\n"
                         "2,1000,806,3.22400,2.62310\n"));
}

TEST_F(SaveResults, ARunInsideARunIsRecordedWhenItFinishesWithItsOwnNumbers)
{
    TForm1 &window = **form;
    // The click waiting at the outer run's first event pass runs a run of 40 inside it.
    QMetaObject::invokeMethod(
        &window, [&] { window.edtNumbers->setText(QStringLiteral("40")); }, Qt::QueuedConnection);
    postClick(window.btnRun);
    form->clickRun();
    ASSERT_EQ(window.Memo1->Lines().size(), 7u);

    saveThroughMenu(inFolder("nested.csv"), csvFilter);
    const Table rows = csvRows(contentsOf(inFolder("nested.csv")));
    const std::vector<std::string> lines = window.Memo1->Lines();
    const auto inside = shownAfter(lines, insideCountPrefix);
    const auto area = shownAfter(lines, areaPrefix);
    const auto error = shownAfter(lines, errorPrefix);
    ASSERT_EQ(inside.size(), 2u);
    ASSERT_EQ(rows.size(), 3u);
    // The inner run finished first and shows first.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "40", inside[0], area[0], error[0]}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "1000", inside[1], area[1], error[1]}));
}

TEST_F(SaveResults, AFileThatCannotBeWrittenShowsTheReasonAndLeavesNothing)
{
    form->clickRun();
    ErrorBoxes boxes;
    saveThroughMenu(inFolder("missing/results.csv"), csvFilter);
    ASSERT_TRUE(boxes.waitFor(1));
    const QString text = boxes.shown().front().text;
    EXPECT_TRUE(text.contains(inFolder("missing/results.csv"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The numbers as the lines print them: five decimals, an exact half rounded to the even digit.
TEST(ResultsCsv, WritesTheNumbersAsTheResultLinesDo)
{
    const std::vector<RunResult> runs = {{5, 3, 2.4f, 27.32395f}, {256, 209, 3.265625f, 3.94807f}};
    EXPECT_EQ(resultsCsv(runs),
              QByteArray("run,points,inside,area,error_percent\n"
                         "1,5,3,2.40000,27.32395\n"
                         "2,256,209,3.26562,3.94807\n"));
}

} // namespace
