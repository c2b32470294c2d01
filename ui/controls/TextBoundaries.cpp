#include "controls/TextBoundaries.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace {

// Where the pieces of one kind begin and end. Every step moves strictly towards one end of the
// text, so each search ends within the text's length.
class Pieces {
public:
    Pieces(QTextBoundaryFinder::BoundaryType type, const QString &text, bool itemsOnly)
        : finder_(type, text), length_(static_cast<int>(text.size())), itemsOnly_(itemsOnly)
    {}

    int length() const { return length_; }

    // The last piece boundary at or before `position` (0 ... length).
    int boundaryAtOrBefore(int position)
    {
        finder_.setPosition(position);
        if (isPieceBoundary())
            return position;
        while (true) {
            const qsizetype previous = finder_.toPreviousBoundary();
            if (previous <= 0)
                return 0;
            if (isPieceBoundary())
                return static_cast<int>(previous);
        }
    }

    // The first piece boundary after `position` (0 ... length - 1).
    int boundaryAfter(int position)
    {
        finder_.setPosition(position);
        while (true) {
            const qsizetype next = finder_.toNextBoundary();
            if (next < 0 || next >= length_)
                return length_;
            if (isPieceBoundary())
                return static_cast<int>(next);
        }
    }

    // The piece that holds the character at `position` (0 ... length - 1).
    TextPiece around(int position)
    {
        const int start = boundaryAtOrBefore(position);
        return {start, boundaryAfter(start)};
    }

private:
    // A word runs from its start to the next word's start, the spaces and punctuation after it
    // included, as screen readers count words: a caret moved a word on from a word's start has
    // moved over exactly that piece. Only the start of an item parts words.
    bool isPieceBoundary() const
    {
        const qsizetype position = finder_.position();
        if (position == 0 || position == length_)
            return true;
        if (!finder_.isAtBoundary())
            return false;
        return !itemsOnly_ || (finder_.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    }

    QTextBoundaryFinder finder_;
    int length_;
    bool itemsOnly_;
};

std::optional<QTextBoundaryFinder::BoundaryType> finderType(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return QTextBoundaryFinder::Grapheme;
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        break;
    }
    return std::nullopt;
}

} // namespace

TextPiece textPiece(const QString &text, int offset, QAccessible::TextBoundaryType type,
                    PieceAsked asked)
{
    const int length = static_cast<int>(text.size());
    if (length == 0 || offset < 0 || offset > length)
        return {};
    const auto kind = finderType(type);
    // One line, one paragraph: the whole text, and nothing before or after it.
    if (!kind)
        return asked == PieceAsked::At ? TextPiece{0, length} : TextPiece{};

    Pieces pieces(*kind, text, type == QAccessible::WordBoundary);
    if (offset == length) {
        // No character stands at the end, only the last one before it; a word or a sentence
        // there is the last one.
        if (type == QAccessible::CharBoundary)
            return asked == PieceAsked::Before ? pieces.around(length - 1) : TextPiece{};
        offset = length - 1;
    }

    const TextPiece at = pieces.around(offset);
    switch (asked) {
    case PieceAsked::At:
        return at;
    case PieceAsked::Before:
        return at.start == 0 ? TextPiece{} : pieces.around(at.start - 1);
    case PieceAsked::After:
        return at.end == length ? TextPiece{} : pieces.around(at.end);
    }
    return {};
}
