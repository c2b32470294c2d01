// What a screen reader says when a run ends, wherever the focus is: the run's result lines,
// once. Qt 6.4 has no announcement event; what screen readers speak unasked is a notification
// that appears, so the window holds an object that assistive technology alone sees (no widget,
// nothing drawn) and shows it anew, with the new text, for every announcement.
#pragma once

#include <QAccessibleObject>
#include <QObject>
#include <QString>

class QWidget;

class ResultAnnouncement : public QObject {
public:
    // An object of `window`, which owns it.
    explicit ResultAnnouncement(QWidget &window);

    // Says `text` now: the notification disappears with what it said before and appears with
    // `text`.
    void announce(const QString &text);

    QString text() const { return text_; }
    bool shown() const { return shown_; }
    // How many announcements have been made.
    int count() const { return count_; }
    QWidget &window() const { return window_; }

private:
    QWidget &window_;
    QString text_;
    bool shown_ = false;
    int count_ = 0;
};

// The announcement as assistive technology sees it: a notification of the window, named by what
// it says.
class AccessibleAnnouncement : public QAccessibleObject {
public:
    explicit AccessibleAnnouncement(ResultAnnouncement *announcement);

    QAccessibleInterface *parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;
    QWindow *window() const override;

private:
    ResultAnnouncement *announcement() const;
};
