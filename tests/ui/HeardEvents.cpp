/*
 * Puts a static function in as Qt's accessibility update handler for an object's lifetime, copies
 * each event it receives into that object's list while the event is still alive, and puts the
 * previous handler back at the end.
 */
#include "HeardEvents.h"

#include <QAccessibleEvent>

#ifdef HEARD_EVENTS_THROUGH_THE_PLATFORM
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

namespace {

// Qt's handler is a plain function pointer that carries no object, so heard() finds its instance
// here.
HeardEvents *listening = nullptr;

} // namespace

HeardEvents::HeardEvents() : before_(QAccessible::installUpdateHandler(&HeardEvents::heard))
{
    listening = this;
#ifdef HEARD_EVENTS_THROUGH_THE_PLATFORM
    // Qt raises no event until a screen reader has made the platform's accessibility active;
    // only the platform integration can say that one has, and it stays so for the process.
    if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *accessibility = platform->accessibility())
            accessibility->setActive(true);
#endif
}

bool HeardEvents::canHear() { return QAccessible::isActive(); }

HeardEvents::~HeardEvents()
{
    listening = nullptr;
    QAccessible::installUpdateHandler(before_);
}

void HeardEvents::heard(QAccessibleEvent *event)
{
    if (listening == nullptr)
        return;
    HeardEvent heard{event->type(), event->object(), event->child(), QAccessible::NoRole, {}, {}};
    // Without an interface the role stays NoRole and the name empty, but the event is still
    // recorded.
    if (QAccessibleInterface *iface = event->accessibleInterface()) {
        heard.role = iface->role();
        heard.name = iface->text(QAccessible::Name);
    }
    // The type is checked first because only a ValueChanged event may be cast to the class that
    // has value().
    if (event->type() == QAccessible::ValueChanged)
        heard.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    listening->events_.push_back(std::move(heard));
}

std::vector<QString> HeardEvents::names(QAccessible::Event type, const QObject *object) const
{
    std::vector<QString> names;
    // An unnamed event still adds an empty string, so the result's size counts the matching
    // events.
    for (const HeardEvent &event : events_)
        if (event.type == type && (object == nullptr || event.object == object))
            names.push_back(event.name);
    return names;
}
