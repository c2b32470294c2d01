// Zoom In, Zoom Out and Actual Size for a window: the actions with the desktop's keys
// (Ctrl++ and Ctrl+= in, Ctrl+- out; Actual Size takes Ctrl+Alt+0, since Ctrl+0 is the
// main window's fastest speed), stepping through the levels from 50 % to 300 %. What a level
// means is the window's: it is told the new level and scales its text, controls and charts.
#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QFont;
class QMenu;
class QWidget;
class TChart;

class WindowZoom : public QObject {
public:
    WindowZoom(QWidget &window, std::function<void(double)> apply);

    static const std::vector<double> &levels();

    double level() const { return level_; }
    // Sets the level, the nearest offered, and applies it; false where it was so already.
    bool setLevel(double level);

    QAction *zoomInAction() const { return in_; }
    QAction *zoomOutAction() const { return out_; }
    QAction *actualSizeAction() const { return actual_; }
    void addTo(QMenu &menu) const;

    // For a window laid out by its layouts: its text at `to` times `base`, the charts scaled
    // as much (their text too, from `base`), and the window as much larger or smaller than at
    // `from`, within its screen's available area.
    static void scaleLaidOut(QWidget &window, const QFont &base,
                             const std::vector<TChart *> &charts, double from, double to);

    // Called after a change the user made (not one setLevel made).
    void setChosen(std::function<void(double)> chosen) { chosen_ = std::move(chosen); }

private:
    void step(int by);
    void showState();

    std::function<void(double)> apply_;
    std::function<void(double)> chosen_;
    double level_ = 1.0;
    QAction *in_;
    QAction *out_;
    QAction *actual_;
};
