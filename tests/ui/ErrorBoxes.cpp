/*
 * A one-millisecond timer polls for the active modal message box, records it, then closes it,
 * while waitFor() keeps events running.
 */
#include "ErrorBoxes.h"

#include <QApplication>
#include <QTest>

ErrorBoxes::ErrorBoxes()
{
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &ErrorBoxes::closeOpenBox);
    timer_.start();
}

bool ErrorBoxes::waitFor(std::size_t count, int milliseconds)
{
    // Counts boxes since construction, not since this call.
    return QTest::qWaitFor([&] { return shown_.size() >= count; }, milliseconds);
}

void ErrorBoxes::closeOpenBox()
{
    // Another kind of modal dialog casts to null and stays open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    QWidget *owner = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
    shown_.push_back(
        {box->windowTitle(), box->text(), box->icon(), box->isModal(), box->textFormat(), owner});
    box->done(QMessageBox::Ok);
}
