/*
 * Drives a progress dialog from inside the work it reports on, whose calls to step() move the bar,
 * let events through and bring back the user's Cancel.
 */
#include "saving/SaveProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <limits>

SaveProgress::SaveProgress(QWidget &window, const QString &title, const QString &text,
                           int delayMilliseconds)
    : box_(std::make_unique<QProgressDialog>(text, QStringLiteral("Cancel"), 0, 1000, &window)),
      delay_(delayMilliseconds)
{
    box_->setWindowTitle(title);
    box_->setWindowModality(Qt::WindowModal);
    // Otherwise reaching 1000 would reset and hide the box.
    box_->setAutoReset(false);
    box_->setAutoClose(false);
    // Shown by step(), not by the box's own timer.
    box_->setMinimumDuration(std::numeric_limits<int>::max());
    clock_.start();
}

SaveProgress::~SaveProgress() = default;

bool SaveProgress::step(double done)
{
    if (!box_->isVisible() && clock_.elapsed() >= delay_)
        box_->show();
    if (box_->isVisible()) {
        // A share of 0.25 sets 250 of 1000.
        box_->setValue(static_cast<int>(done * 1000));
        QCoreApplication::processEvents();
    }
    return !box_->wasCanceled();
}
