// The desktop's keyboard conventions that Qt's widgets leave out, added to a window of the
// design without changing its controls: Shift+F10 for the context menu, a key for the menu of
// a part that takes no focus, and Enter on a focused push button that is no default button.
#pragma once

#include <QKeySequence>

class QPushButton;
class QWidget;

// The key that opens a window's chart's context menu wherever the focus is: Shift+F10 is the
// focused control's, and Ctrl with it the chart's.
inline const QKeySequence chartMenuKey{Qt::CTRL | Qt::SHIFT | Qt::Key_F10};

// Shift+F10 anywhere in `window` opens the focused control's context menu, as the Menu key does
// (and nothing where the Menu key opens nothing).
void openContextMenusWithShiftF10(QWidget &window);

// `key` anywhere in `window` opens `target`'s context menu at its middle, as the Menu key
// would with `target` focused; for a part that takes no focus, such as a chart.
void openContextMenuWithKey(QWidget &window, QWidget &target, const QKeySequence &key);

// The keys of `window`'s actions and shortcuts work from every control in it: a control that
// would keep such a key for itself (a line edit keeps Ctrl+E for "end of line" on X11) does not
// get it. Keys no shortcut of the window has stay the controls'.
void letWindowKeysWin(QWidget &window);

// Enter and Return press `button` while it has the focus, as Space does. Qt does that only for
// a button that becomes its window's default button with the focus, and screen readers then
// call it the default button, which it is not.
void pressWithEnterWhenFocused(QPushButton &button);
