// A line edit as assistive technology reads and edits it: its role, name, value and state, and
// its text by characters, words, sentences and lines. Qt's own interface for line edits loops
// for good when asked for the word or sentence at the end of the text (what a screen reader
// asks after Ctrl+Left); this one answers every query from TextBoundaries in bounded time.
#pragma once

#include "controls/TextBoundaries.h"

#include <QAccessibleWidget>

class QLineEdit;

class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEdit(QLineEdit *edit);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // Reading
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editing, through the line edit's own editing, so that Undo takes it back
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QLineEdit *lineEdit() const;
    // Whether the text may be told: not for a password, nor for a box that shows nothing.
    bool textReadable() const;
    // The offset a query means: -1 is the end of the text, -2 the caret.
    int resolved(int offset) const;
    QString piece(int offset, QAccessible::TextBoundaryType boundaryType, PieceAsked asked,
                  int *startOffset, int *endOffset) const;
};
