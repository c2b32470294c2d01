/*
 * Draws a ring around whichever control in the window has the focus. A change of focus calls
 * follow(), which moves the event filter to the new control; that control's moves, resizes,
 * showing and hiding then call place() to keep the ring on it.
 */
#include "controls/FocusRing.h"

#include "TChart.h"
#include "render/ChartColour.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ringWidth = 2;

} // namespace

FocusRing::FocusRing(QWidget &window) : QFocusFrame(&window), window_(window)
{
    // Placed by hand, not by QFocusFrame::setWidget, whose frame the style draws and sizes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

QColor FocusRing::colour(const QPalette &palette)
{
    const QColor highlight = palette.color(QPalette::Highlight);
    // The highlight is used only if it stands out from the window at 3 to 1 or more; otherwise the
    // text colour is.
    return contrastRatio(highlight, palette.color(QPalette::Window)) >= 3.0
        ? highlight
        : palette.color(QPalette::WindowText);
}

void FocusRing::follow(QWidget *focused)
{
    // Without this, controls visited earlier would keep sending their events here.
    if (around_ != nullptr)
        around_->removeEventFilter(this);
    around_ = nullptr;
    if (focused == nullptr || focused->window() != &window_ || qobject_cast<TChart *>(focused)) {
        hide();
        return;
    }
    around_ = focused;
    around_->installEventFilter(this);
    place();
}

void FocusRing::place()
{
    // around_ is kept while its control is hidden, so a later Show event brings the ring back.
    if (around_ == nullptr || !around_->isVisible()) {
        hide();
        return;
    }
    const QRect control(around_->mapTo(&window_, QPoint(0, 0)), around_->size());
    // A 10 by 10 control gets a 16 by 16 frame: 2 pixels of ring and 1 of gap on each side.
    setGeometry(control.adjusted(-ringWidth - 1, -ringWidth - 1, ringWidth + 1, ringWidth + 1));
    // Only the ring itself is drawn over the window; the control inside stays as it is.
    const QRegion outer(rect());
    setMask(
        outer.subtracted(QRegion(rect().adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth))));
    raise();
    show();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == around_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
            type == QEvent::Hide)
            place();
    }
    // The events are only observed; the control still receives them.
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour(window_.palette()));
}
