// A main window shown offscreen, and the ways a user works it: typing a count, clicking Run
// with real mouse events, resizing. Also the three result lines a run appends.
#pragma once

#include "EstimationRun.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

class ShownForm {
public:
    ShownForm()
        : form_(std::make_unique<TForm1>(nullptr))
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
