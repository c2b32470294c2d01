// The pieces a screen reader asks of a line's text: chosen answers at the places where pieces
// meet and at the ends, and, over texts of every kind and every offset, that the answers fit
// together: the pieces cover the text without gaps, the one at an offset holds it, and the ones
// before and after are its neighbours.
#include "controls/TextBoundaries.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

void PrintTo(const TextPiece &piece, std::ostream *out)
{
    *out << "[" << piece.start << ", " << piece.end << ")";
}

namespace {

const char *nameOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return "character";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    case QAccessible::NoBoundary:
        return "none";
    }
    return "?";
}

constexpr QAccessible::TextBoundaryType allTypes[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

struct PieceCase {
    const char *name;
    const char *text;
    int offset;
    QAccessible::TextBoundaryType type;
    PieceAsked asked;
    TextPiece expected;
};

void PrintTo(const PieceCase &c, std::ostream *out) { *out << c.name; }

class ChosenPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(ChosenPieces, AreThoseAReaderExpects)
{
    const PieceCase &c = GetParam();
    EXPECT_EQ(textPiece(QString::fromUtf8(c.text), c.offset, c.type, c.asked), c.expected);
}

constexpr auto before = PieceAsked::Before;
constexpr auto at = PieceAsked::At;
constexpr auto after = PieceAsked::After;
constexpr TextPiece none{};

INSTANTIATE_TEST_SUITE_P(
    Line, ChosenPieces,
    testing::Values(
        // "12 34 abc": words at 0-3, 3-6 and 6-9, each with the space after it, as a caret
        // moved a word on from its start passes over it
        PieceCase{"word_at_start", "12 34 abc", 0, QAccessible::WordBoundary, at, {0, 3}},
        PieceCase{
            "word_at_its_last_character", "12 34 abc", 4, QAccessible::WordBoundary, at, {3, 6}},
        PieceCase{"space_after_a_word", "12 34 abc", 5, QAccessible::WordBoundary, at, {3, 6}},
        PieceCase{"word_at_end_is_the_last", "12 34 abc", 9, QAccessible::WordBoundary, at, {6, 9}},
        PieceCase{
            "word_before_the_last", "12 34 abc", 9, QAccessible::WordBoundary, before, {3, 6}},
        PieceCase{"nothing_after_the_last_word", "12 34 abc", 9, QAccessible::WordBoundary, after,
                  none},
        PieceCase{"nothing_before_the_first_word", "12 34 abc", 1, QAccessible::WordBoundary,
                  before, none},
        PieceCase{"word_after_a_word", "12 34 abc", 3, QAccessible::WordBoundary, after, {6, 9}},
        // Spaces before the first word are a piece of their own
        PieceCase{"spaces_before_the_first_word", "  12", 1, QAccessible::WordBoundary, at, {0, 2}},
        PieceCase{"one_word_at_its_end", "1000", 4, QAccessible::WordBoundary, at, {0, 4}},
        PieceCase{"one_character_word_at_end", "7", 1, QAccessible::WordBoundary, at, {0, 1}},
        // A number with separators is one word
        PieceCase{"number_with_separators", "1,000.5 x", 2, QAccessible::WordBoundary, at, {0, 8}},
        // Characters: none at the end, the last one before it
        PieceCase{"character_at_end", "1000", 4, QAccessible::CharBoundary, at, none},
        PieceCase{"character_before_end", "1000", 4, QAccessible::CharBoundary, before, {3, 4}},
        PieceCase{"character_after_the_last", "1000", 3, QAccessible::CharBoundary, after, none},
        PieceCase{"character_in_the_middle", "1000", 2, QAccessible::CharBoundary, at, {2, 3}},
        // A character of two code units (a surrogate pair) and one with a combining mark are one
        // character each, whichever of their units is asked for
        PieceCase{
            "pair_of_code_units", "a\xF0\x9F\x98\x80z", 2, QAccessible::CharBoundary, at, {1, 3}},
        PieceCase{
            "after_a_pair", "a\xF0\x9F\x98\x80z", 1, QAccessible::CharBoundary, after, {3, 4}},
        PieceCase{"combining_mark", "e\xCC\x81x", 1, QAccessible::CharBoundary, at, {0, 2}},
        // Sentences
        PieceCase{"first_sentence", "One. Two.", 1, QAccessible::SentenceBoundary, at, {0, 5}},
        PieceCase{"sentence_at_end", "One. Two.", 9, QAccessible::SentenceBoundary, at, {5, 9}},
        PieceCase{"sentence_before_the_last",
                  "One. Two.",
                  9,
                  QAccessible::SentenceBoundary,
                  before,
                  {0, 5}},
        PieceCase{"sentence_after_the_first",
                  "One. Two.",
                  0,
                  QAccessible::SentenceBoundary,
                  after,
                  {5, 9}},
        // One line: the whole text, at its end too
        PieceCase{"line_at_end", "12 34", 5, QAccessible::LineBoundary, at, {0, 5}},
        PieceCase{"nothing_before_the_line", "12 34", 3, QAccessible::LineBoundary, before, none},
        PieceCase{"paragraph", "12 34", 0, QAccessible::ParagraphBoundary, at, {0, 5}},
        PieceCase{"no_boundary", "12 34", 2, QAccessible::NoBoundary, at, {0, 5}},
        // Outside the text, and an empty one
        PieceCase{"past_the_end", "1000", 5, QAccessible::WordBoundary, at, none},
        PieceCase{"before_the_start", "1000", -3, QAccessible::CharBoundary, at, none},
        PieceCase{"empty_word", "", 0, QAccessible::WordBoundary, at, none},
        PieceCase{"empty_line", "", 0, QAccessible::LineBoundary, at, none}),
    [](const testing::TestParamInfo<PieceCase> &info) { return info.param.name; });

// Texts of every kind: one character, digits, words and spaces, punctuation runs, several
// sentences, Hangul, characters of two code units and with combining marks, spaces at both
// ends, and a long text.
std::vector<QString> sampleTexts()
{
    std::vector<QString> texts = {
        QStringLiteral("7"),
        QStringLiteral("1000"),
        QStringLiteral("  12  34 abc  "),
        QStringLiteral("!!?? ,,, ..."),
        QStringLiteral("One. Two? Three! four"),
        QString::fromUtf8("원의 넓이 : 3.15200"),
        QString::fromUtf8("a\xF0\x9F\x98\x80 e\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD."),
    };
    QString longText;
    for (int i = 0; i < 100; ++i)
        longText += QStringLiteral("%1 points, no. %2! ").arg(i * 997).arg(i);
    texts.push_back(longText);
    return texts;
}

TEST(TextPieces, CoverTheTextAndMeetTheirNeighboursAtEveryOffset)
{
    for (const QString &text : sampleTexts()) {
        const int length = static_cast<int>(text.size());
        for (QAccessible::TextBoundaryType type : allTypes) {
            SCOPED_TRACE(std::string(nameOf(type)) + " in \"" + text.left(40).toStdString() + "\"");
            // Walking from piece to piece covers the text, each piece after the one before.
            int covered = 0;
            TextPiece piece = textPiece(text, 0, type, at);
            while (piece != none) {
                ASSERT_EQ(piece.start, covered);
                ASSERT_GT(piece.end, piece.start);
                covered = piece.end;
                piece = textPiece(text, piece.start, type, after);
            }
            EXPECT_EQ(covered, length);

            for (int offset = 0; offset <= length; ++offset) {
                const TextPiece here = textPiece(text, offset, type, at);
                const TextPiece previous = textPiece(text, offset, type, before);
                const TextPiece next = textPiece(text, offset, type, after);
                if (offset == length && type == QAccessible::CharBoundary) {
                    EXPECT_EQ(here, none);
                    EXPECT_EQ(previous, textPiece(text, length - 1, type, at));
                    EXPECT_EQ(next, none);
                    continue;
                }
                ASSERT_NE(here, none) << "at " << offset;
                EXPECT_LE(here.start, offset);
                EXPECT_TRUE(offset < here.end || (offset == length && here.end == length))
                    << "at " << offset;
                EXPECT_EQ(previous != none ? previous.end : 0, here.start) << "before " << offset;
                EXPECT_EQ(next != none ? next.start : length, here.end) << "after " << offset;
            }
            EXPECT_EQ(textPiece(text, length + 1, type, at), none);
            EXPECT_EQ(textPiece(text, -1, type, before), none);
        }
    }
}

} // namespace
