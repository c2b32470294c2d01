// What assistive technology is told while it lives: every accessibility event Qt raises, with
// the name and value of what it is about as they were at that moment, so that a test reads what
// a screen reader would have been given to speak.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

#include <vector>

struct HeardEvent {
    QAccessible::Event type;
    QObject *object;
    // The child the event is about (a table's cell), -1 for the object itself.
    int child;
    QAccessible::Role role;
    QString name;
    // A value change's new value, else empty.
    QString value;
};

class HeardEvents {
public:
    HeardEvents();
    ~HeardEvents();
    HeardEvents(const HeardEvents &) = delete;
    HeardEvents &operator=(const HeardEvents &) = delete;

    // Whether events reach it: Qt raises them only while the platform's accessibility is active,
    // which a test can make it only through Qt's private platform headers.
    static bool canHear();

    const std::vector<HeardEvent> &events() const { return events_; }
    // The names of the events of `type`, in order, about `object` (any object when null).
    std::vector<QString> names(QAccessible::Event type, const QObject *object = nullptr) const;
    void clear() { events_.clear(); }

private:
    static void heard(QAccessibleEvent *event);

    QAccessible::UpdateHandler before_;
    std::vector<HeardEvent> events_;
};
