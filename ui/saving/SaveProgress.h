// The progress of a save that takes long: a window-modal box with Cancel over the window that
// saves, shown once the save has taken longer than a delay (half a second unless told), so that
// a quick save shows nothing. The window goes on painting while the box is up.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

class SaveProgress {
public:
    // `title` is the box's caption, `text` what it says is being saved.
    SaveProgress(QWidget &window, const QString &title, const QString &text, int delayMilliseconds);
    ~SaveProgress();
    SaveProgress(const SaveProgress &) = delete;
    SaveProgress &operator=(const SaveProgress &) = delete;

    // The share done, 0 to 1: shows the box once the delay has passed and lets events through
    // while it shows; false once the user pressed Cancel.
    bool step(double done);

private:
    std::unique_ptr<QProgressDialog> box_;
    QElapsedTimer clock_;
    int delay_;
};
