/*
 * Holds the last text announced and raises accessibility events about it, while
 * AccessibleAnnouncement answers the queries that follow from the same object's text and shown
 * state. It reports the window as its parent.
 */
#include "main/ResultAnnouncement.h"

#include <QAccessibleEvent>
#include <QWidget>

ResultAnnouncement::ResultAnnouncement(QWidget &window) : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("resultAnnouncement"));
}

void ResultAnnouncement::announce(const QString &text)
{
    // A later announcement hides the earlier one first, so the same text said twice still appears
    // anew. The flag changes before the event, since a client may ask for the state while handling
    // it.
    if (shown_) {
        shown_ = false;
        QAccessibleEvent hidden(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
    }
    text_ = text;
    shown_ = true;
    ++count_;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent appeared(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&appeared);
}

AccessibleAnnouncement::AccessibleAnnouncement(ResultAnnouncement *announcement)
    : QAccessibleObject(announcement)
{}

ResultAnnouncement *AccessibleAnnouncement::announcement() const
{
    // The cast holds because the constructor takes nothing but a ResultAnnouncement.
    return static_cast<ResultAnnouncement *>(object());
}

QAccessibleInterface *AccessibleAnnouncement::parent() const
{
    return QAccessible::queryAccessibleInterface(&announcement()->window());
}

QString AccessibleAnnouncement::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? announcement()->text() : QString();
}

QAccessible::State AccessibleAnnouncement::state() const
{
    QAccessible::State state;
    state.invisible = !announcement()->shown();
    return state;
}

// Null until the window has a native handle.
QWindow *AccessibleAnnouncement::window() const { return announcement()->window().windowHandle(); }
