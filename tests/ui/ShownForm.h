// A main window shown offscreen, and the ways a user works it: typing a count, clicking Run
// with real mouse events, resizing; a test fixture with such a window in a fresh process; and
// the three result lines a run appends.
#pragma once

#include "EstimationRun.h"
#include "FreshProcess.h"
#include "main/Unit1.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShownForm {
public:
    ShownForm() : form_(std::make_unique<TForm1>(nullptr))
    {
        form_->show();
        form_->activateWindow();
    }

    TForm1 &operator*() const { return *form_; }
    TForm1 *operator->() const { return form_.get(); }

    // Waits until the window is on the (offscreen) screen and active.
    bool ready() const
    {
        return QTest::qWaitForWindowExposed(form_.get()) &&
            QTest::qWaitForWindowActive(form_.get());
    }

    void clickRun() const { QTest::mouseClick(form_->btnRun, Qt::LeftButton); }
    void runWith(const char *count) const
    {
        form_->edtNumbers->setText(QString::fromUtf8(count));
        clickRun();
    }

    // Resizes the window and waits until its size has arrived.
    bool resizeTo(int width, int height) const
    {
        form_->resize(width, height);
        return QTest::qWaitFor([&] { return form_->size() == QSize(width, height); });
    }

private:
    std::unique_ptr<TForm1> form_;
};

// A fresh process, for results that depend on the generator's state at start, and a window
// shown at its design size.
class FromProcessStart : public FreshProcess {
protected:
    void SetUp() override
    {
        FreshProcess::SetUp();
        if (HasFatalFailure())
            return;
        form.emplace();
        ASSERT_TRUE(form->ready());
    }

    std::optional<ShownForm> form;
};

inline std::vector<std::string> resultLines(int inside, const char *area, const char *error)
{
    return {insideCountPrefix + std::to_string(inside), areaPrefix + std::string(area),
            errorPrefix + std::string(error)};
}

// `lines` followed by the result lines of each run, in order.
inline std::vector<std::string> linesAfter(std::vector<std::string> lines,
                                           const std::vector<std::vector<std::string>> &runs)
{
    for (const auto &run : runs)
        lines.insert(lines.end(), run.begin(), run.end());
    return lines;
}

// A left click on `button`, posted: handled at the next event pass, a run's included.
inline void postClick(QWidget *button)
{
    const QPointF centre = button->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            button,
            new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
}

// A CSV of plain fields, as the windows save it, read back row by row.
inline std::vector<std::vector<std::string>> csvRows(const QByteArray &csv)
{
    std::vector<std::vector<std::string>> rows;
    for (const QByteArray &line : csv.split('\n')) {
        if (line.isEmpty())
            continue;
        std::vector<std::string> fields;
        for (const QByteArray &field : line.split(','))
            fields.push_back(field.toStdString());
        rows.push_back(fields);
    }
    return rows;
}
