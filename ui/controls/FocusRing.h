// A ring around whatever has the focus in a window of our own: two pixels just outside the
// focused control, in the palette's highlight or, where that stands out less than 3:1 from the
// window's background, in its text colour. The styles' own marks (a one-pixel outline, a
// dotted rectangle) are left as they are; the ring is drawn over the window, beside them.
#pragma once

#include <QFocusFrame>
#include <QPointer>

// A focus frame to Qt, which keeps such frames out of what assistive technology is shown.
class FocusRing : public QFocusFrame {
public:
    // A ring of `window`, which owns it; it follows the focus from now on. Charts, which draw
    // their own frame, get none.
    explicit FocusRing(QWidget &window);

    // The control the ring is around, none while the focus is elsewhere.
    QWidget *around() const { return around_; }

    // The colour of the ring in `palette`.
    static QColor colour(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focused);
    void place();

    QWidget &window_;
    QPointer<QWidget> around_;
};
