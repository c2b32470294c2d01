/*
 * Paints its caption itself over the frame, so the caption needs no child widget and a new one
 * only schedules a repaint.
 */
#include "controls/Panel.h"

#include "controls/ControlAlignment.h"

#include <QPainter>

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

std::string TPanel::Caption() const { return caption_.toStdString(); }

void TPanel::SetCaption(const std::string &caption)
{
    const QString text = QString::fromStdString(caption);
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

// Without the leading :: the lookup would stop at this member, which takes one argument, and the
// call would not compile.
void TPanel::SetWidth(int width) { ::SetWidth(this, width); }

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}
