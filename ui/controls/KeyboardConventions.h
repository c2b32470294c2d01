// The desktop's keyboard conventions that Qt's widgets leave out, added to a window of the
// design without changing its controls: Shift+F10 for the context menu, and Enter on a focused
// push button that is no default button.
#pragma once

class QPushButton;
class QWidget;

// Shift+F10 anywhere in `window` opens the focused control's context menu, as the Menu key does
// (and nothing where the Menu key opens nothing).
void openContextMenusWithShiftF10(QWidget &window);

// Enter and Return press `button` while it has the focus, as Space does. Qt does that only for
// a button that becomes its window's default button with the focus, and screen readers then
// call it the default button, which it is not.
void pressWithEnterWhenFocused(QPushButton &button);
