// What a screen reader hears of a watched run: a change of speed, Pause and resume, and the
// point each step adds, told as a notification wherever the focus is, at most four times a
// second; what comes sooner waits, the latest text replacing the one that waited.
#pragma once

#include "main/ResultAnnouncement.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

class WatchingAnnouncement : public QObject {
public:
    // The least time between two announcements, in milliseconds.
    static constexpr int interval = 250;

    explicit WatchingAnnouncement(QWidget &window);

    void say(const QString &text);
    const ResultAnnouncement &announcement() const { return *announcement_; }

private:
    void sayWaiting();

    ResultAnnouncement *announcement_;
    QTimer later_;
    QElapsedTimer since_;
    QString waiting_;
};
