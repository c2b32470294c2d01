// The count box's text as a screen reader reads it, through Qt's accessibility interfaces:
// every boundary query at the start, the middle and the end of empty, one-character and long
// texts answers (a watchdog ends the test should one hang), with the piece of the text it
// names; and the box keeps its role, name, state and editing, in the main window and in any
// other line edit the program shows.
#include "main/Unit1.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Ends the process with the question that was being answered when it has taken `limit`.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "No answer within %lld s to: %s\n",
                               static_cast<long long>(limit.count()), asking_.c_str());
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    void asking(std::string question)
    {
        const std::lock_guard lock(mutex_);
        asking_ = std::move(question);
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false; // guarded by mutex_
    std::string asking_; // guarded by mutex_
    std::thread thread_;
};

struct Boundary {
    QAccessible::TextBoundaryType type;
    const char *name;
};

constexpr Boundary boundaries[] = {
    {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
    {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
    {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "none"}};

struct Query {
    const char *name;
    QString (QAccessibleTextInterface::*ask)(int, QAccessible::TextBoundaryType, int *,
                                             int *) const;
    // The piece at an offset holds it; those before and after do not.
    bool holdsOffset;
};

const Query queries[] = {{"at", &QAccessibleTextInterface::textAtOffset, true},
                         {"before", &QAccessibleTextInterface::textBeforeOffset, false},
                         {"after", &QAccessibleTextInterface::textAfterOffset, false}};

QString longText()
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("%1 points. ").arg(i * 1009);
    return text + QStringLiteral("1000");
}

// Asks every query of `box` at the start, middle and end of each text, and at the end and the
// caret as a screen reader names them (-1, -2), with the caret at the start and at the end.
void askEverything(QLineEdit &box)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface *text = iface->textInterface();
    ASSERT_NE(text, nullptr);

    Watchdog watchdog(std::chrono::seconds(60));
    for (const QString &content : {QString(), QStringLiteral("7"), longText()}) {
        box.setText(content);
        const int length = static_cast<int>(content.size());
        ASSERT_EQ(text->characterCount(), length);
        for (const int caret : {0, length}) {
            box.setCursorPosition(caret);
            for (const Boundary &boundary : boundaries) {
                for (const int offset : {0, length / 2, length, -1, -2}) {
                    const int meant = offset == -1 ? length : offset == -2 ? caret : offset;
                    for (const Query &query : queries) {
                        const std::string question = std::string(query.name) + " " + boundary.name +
                            " offset " + std::to_string(offset) + " caret " +
                            std::to_string(caret) + " of " + std::to_string(length) + " characters";
                        SCOPED_TRACE(question);
                        watchdog.asking(question);
                        int start = -2;
                        int end = -2;
                        const QString piece =
                            (text->*query.ask)(offset, boundary.type, &start, &end);
                        if (start == -1) {
                            EXPECT_EQ(end, -1);
                            EXPECT_TRUE(piece.isEmpty());
                            continue;
                        }
                        ASSERT_GE(start, 0);
                        ASSERT_LT(start, end);
                        ASSERT_LE(end, length);
                        EXPECT_EQ(piece, content.mid(start, end - start));
                        if (query.holdsOffset) {
                            EXPECT_TRUE(start <= meant && (meant < end || end == length));
                        }
                    }
                }
            }
        }
    }
}

TEST(CountBoxText, AnswersEveryBoundaryQueryAtEveryPlace)
{
    TForm1 form(nullptr);
    askEverything(*form.edtNumbers);
}

TEST(CountBoxText, TellsTheWordAtTheEndWhereTheCaretStandsAfterCtrlRight)
{
    TForm1 form(nullptr);
    form.edtNumbers->setText(QStringLiteral("250 000"));
    form.edtNumbers->end(false);
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(form.edtNumbers)->textInterface();
    int start = -2;
    int end = -2;
    Watchdog watchdog(std::chrono::seconds(10));
    watchdog.asking("word at the caret at the end");
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("000"));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
}

// Line edits beside the design's, such as the file dialog's name box, answer the same way.
TEST(LineEditText, AnswersInEveryLineEditOfTheProgram)
{
    const TForm1 form(nullptr);
    QLineEdit other;
    askEverything(other);
}

TEST(CountBoxText, KeepsRoleNameAndStateAndEditsUndoably)
{
    TForm1 form(nullptr);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(form.edtNumbers);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Number of Random #"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("1000"));
    EXPECT_TRUE(box->state().editable);
    EXPECT_TRUE(box->state().focusable);
    EXPECT_FALSE(box->state().passwordEdit);

    QAccessibleEditableTextInterface *editing = box->editableTextInterface();
    ASSERT_NE(editing, nullptr);
    editing->insertText(1, QStringLiteral("5"));
    EXPECT_EQ(form.edtNumbers->text(), QStringLiteral("15000"));
    editing->replaceText(0, 2, QStringLiteral("2"));
    EXPECT_EQ(form.edtNumbers->text(), QStringLiteral("2000"));
    editing->deleteText(3, 10);
    EXPECT_EQ(form.edtNumbers->text(), QStringLiteral("200"));
    // Edits made by a screen reader are the user's edits: Undo takes them back.
    ASSERT_TRUE(form.edtNumbers->isUndoAvailable());
    while (form.edtNumbers->isUndoAvailable())
        form.edtNumbers->undo();
    EXPECT_EQ(form.edtNumbers->text(), QStringLiteral("1000"));

    QAccessibleTextInterface *text = box->textInterface();
    form.edtNumbers->setSelection(1, 2);
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    text->setSelection(0, 0, 4);
    EXPECT_EQ(form.edtNumbers->selectedText(), QStringLiteral("1000"));
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST(CountBoxText, PlacesItsCharactersLeftToRightWithinTheBox)
{
    TForm1 form(nullptr);
    form.show();
    form.edtNumbers->setText(QStringLiteral("1234"));
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(form.edtNumbers)->textInterface();
    const QRect box(form.edtNumbers->mapToGlobal(QPoint(0, 0)), form.edtNumbers->size());
    int previousRight = box.left();
    for (int offset = 0; offset < 4; ++offset) {
        const QRect character = text->characterRect(offset);
        SCOPED_TRACE(offset);
        ASSERT_FALSE(character.isEmpty());
        EXPECT_TRUE(box.contains(character)) << character.x() << "," << character.y();
        EXPECT_GE(character.left(), previousRight);
        previousRight = character.right();
        // The point in the middle of a character's left half is before it.
        EXPECT_EQ(text->offsetAtPoint(
                      QPoint(character.left() + character.width() / 4, character.center().y())),
                  offset);
    }
    EXPECT_TRUE(text->characterRect(4).isNull());
}

TEST(CountBoxText, TellsNothingOfAPassword)
{
    const TForm1 form(nullptr);
    QLineEdit secret;
    secret.setEchoMode(QLineEdit::Password);
    secret.setText(QStringLiteral("1234"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&secret);
    EXPECT_TRUE(iface->state().passwordEdit);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("****"));
    int start = 0;
    int end = 0;
    EXPECT_TRUE(
        iface->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end).isEmpty());
    EXPECT_EQ(start, -1);
    EXPECT_TRUE(iface->textInterface()->text(0, 4).isEmpty());
}

} // namespace
