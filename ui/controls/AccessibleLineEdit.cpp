/*
 * Answers assistive technology's questions about a line edit and carries out its edits. State,
 * selection and caret come straight from the widget, with no copy kept here that could go stale.
 * The three queries for text before, after and at an offset meet in piece(), which resolves
 * special offsets and leaves the search for boundaries to textPiece(). Deleting and inserting are
 * both special cases of replaceText(). Methods that hand out the text first ask textReadable(), so
 * a box that hides its content does not give it away here.
 */
#include "controls/AccessibleLineEdit.h"

#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>

AccessibleLineEdit::AccessibleLineEdit(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

// The cast holds because the constructor accepts nothing but a QLineEdit.
QLineEdit *AccessibleLineEdit::lineEdit() const { return static_cast<QLineEdit *>(widget()); }

bool AccessibleLineEdit::textReadable() const
{
    return lineEdit()->echoMode() == QLineEdit::Normal;
}

// A hidden value is told only by its length: "abc" in a password box reads "***", and a box
// without echo adds nothing. Whatever is still empty falls back to the base class, and a missing
// description to the placeholder.
QString AccessibleLineEdit::text(QAccessible::Text t) const
{
    QString text;
    if (t == QAccessible::Value) {
        if (textReadable())
            text = lineEdit()->text();
        else if (lineEdit()->echoMode() != QLineEdit::NoEcho)
            text = QString(lineEdit()->text().size(), u'*');
    }
    if (text.isEmpty())
        text = QAccessibleWidget::text(t);
    if (text.isEmpty() && t == QAccessible::Description)
        text = lineEdit()->placeholderText();
    return text;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // The validator may change the text it is given, so it works on a copy, and that copy is what
    // gets set. Text that is merely a possible beginning of valid input is refused as well.
    QString accepted = text;
    int position = 0;
    if (lineEdit()->validator() != nullptr &&
        lineEdit()->validator()->validate(accepted, position) != QValidator::Acceptable)
        return;
    lineEdit()->setText(accepted);
}

QAccessible::State AccessibleLineEdit::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !lineEdit()->isReadOnly();
    state.readOnly = lineEdit()->isReadOnly();
    // Every echo mode but Normal counts as a password, in line with textReadable().
    state.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

// The result is an untyped pointer, so it must already point to the base that was asked for. With
// several base classes these lie at different addresses, and returning plain "this" would give
// callers the wrong one.
void *AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// A line edit has at most one selection, index 0. Another index, or no selection, gives the empty
// range 0 to 0.
void AccessibleLineEdit::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
        return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = lineEdit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const { return lineEdit()->hasSelectedText() ? 1 : 0; }

// There is room for one selection only, so adding one replaces the present one.
void AccessibleLineEdit::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Offsets outside the text are brought to its ends: in "hello", 3 to 99 selects 3 to 5. An end
    // before the start gives a negative length, which QLineEdit takes as a selection running
    // backwards, with the caret at its left end.
    const int length = characterCount();
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, 0, length);
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const { return lineEdit()->cursorPosition(); }

void AccessibleLineEdit::setCursorPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    // A reversed range gives an empty string; an end beyond the text is cut off by mid().
    if (!textReadable() || startOffset > endOffset)
        return {};
    return lineEdit()->text().mid(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::characterCount() const
{
    return static_cast<int>(lineEdit()->text().size());
}

int AccessibleLineEdit::resolved(int offset) const
{
    if (offset == -1)
        return characterCount();
    if (offset == -2)
        return cursorPosition();
    return offset;
}

// Both offsets stay -1 when the text may not be told. Otherwise they are those of textPiece(),
// where a negative start means that there is no such piece.
QString AccessibleLineEdit::piece(int offset, QAccessible::TextBoundaryType boundaryType,
                                  PieceAsked asked, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (!textReadable())
        return {};
    const QString text = lineEdit()->text();
    const TextPiece found = textPiece(text, resolved(offset), boundaryType, asked);
    *startOffset = found.start;
    *endOffset = found.end;
    if (found.start < 0)
        return {};
    return text.mid(found.start, found.end - found.start);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return piece(offset, boundaryType, PieceAsked::Before, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    return piece(offset, boundaryType, PieceAsked::After, startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    return piece(offset, boundaryType, PieceAsked::At, startOffset, endOffset);
}

QRect AccessibleLineEdit::characterRect(int offset) const
{
    QLineEdit *edit = lineEdit();
    // The displayed text is measured, so in a password box the rectangles are those of the masking
    // characters. The offset just after the last character has no rectangle.
    const QString shown = edit->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    // Only the caret's place is public: the character's is found from it along the line as laid
    // out in the box's font, which the box has scrolled by the same amount.
    QTextLayout layout(shown, edit->font());
    QTextOption option;
    option.setTextDirection(edit->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // If the caret stands at x 50 in the box and at 30 in the layout, the shift is 20, and a
    // character laid out from 10 to 20 appears from 30 to 40.
    const qreal shift = caret.center().x() - line.cursorToX(edit->cursorPosition());
    const qreal left = line.cursorToX(offset) + shift;
    const qreal right = line.cursorToX(offset + 1) + shift;
    // In right-to-left text the next offset lies further left, hence min and max. QRect's corners
    // are inclusive, hence the 1 taken off the right edge.
    const QRect local(QPoint(static_cast<int>(std::min(left, right)), caret.top()),
                      QPoint(static_cast<int>(std::max(left, right)) - 1, caret.bottom()));
    return QRect(edit->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleLineEdit::offsetAtPoint(const QPoint &point) const
{
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex)
{
    // The caret ends at startIndex, so the box keeps the beginning of the piece in view.
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

QString AccessibleLineEdit::attributes(int offset, int *startOffset, int *endOffset) const
{
    // The box's text has one look throughout: no attributes to tell.
    *startOffset = 0;
    *endOffset = offset < 0 ? 0 : characterCount();
    return {};
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessibleLineEdit::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString &text)
{
    QLineEdit *edit = lineEdit();
    if (edit->isReadOnly())
        return;
    const int length = characterCount();
    // The end is held at or after the start, so a reversed range removes nothing: 4 to 1 in a text
    // of 5 becomes an insertion at 4.
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, startOffset, length);
    edit->setSelection(startOffset, endOffset - startOffset);
    // Without a selection insert() works at the caret, which therefore has to be moved to the
    // offset first.
    if (endOffset == startOffset)
        edit->setCursorPosition(startOffset);
    // insert() replaces the selection, so an empty text simply deletes it.
    edit->insert(text);
}
