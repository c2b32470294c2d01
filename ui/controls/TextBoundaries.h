// The pieces of a text that a screen reader asks for: characters, words, sentences and lines,
// each the piece at an offset, the one before it or the one after it. A pure function of the
// text, so that every answer comes in a bounded number of steps, at every offset.
#pragma once

#include <QAccessible>
#include <QString>

struct TextPiece {
    // Offsets of the piece's first character and of the one after its last; both -1 when
    // there is no such piece.
    int start = -1;
    int end = -1;
    bool operator==(const TextPiece &) const = default;
};

enum class PieceAsked { Before, At, After };

// The piece of `type` at, before or after `offset` (0 to the text's length) of a single-line
// text. The text's length is an offset too, where the caret stands after the last character:
// no character is there (the one before it is the last), and the word or sentence there is the
// last one. Lines, paragraphs and no boundary at all are the whole text, with nothing before or
// after it. Outside the text, in an empty text, before the first piece and after the last:
// none.
TextPiece textPiece(const QString &text, int offset, QAccessible::TextBoundaryType type,
                    PieceAsked asked);
