// The run's progress bar: a bar without text, as the design's is. It keeps the exact position and
// maximum it was given, from 0 up, and hands a position to the Qt widget, which repaints at
// once, only when the picture changes (the filled width in whole pixels) and then at most as
// often as the screen refreshes; the value told to assistive technology is the one shown. A run moves it every 100 points: most moves change no pixel, and the rest would
// otherwise cost a repaint each.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

class TProgressBar : public QProgressBar {
public:
    explicit TProgressBar(QWidget *parent);

    int Position() const { return position_; }
    void SetPosition(int position); // kept within 0 ... Max()
    int Max() const { return max_; }
    void SetMax(int max); // not below 0; a position above it comes down to it

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What Qt draws for a position: whether anything is filled, and how many pixels are.
    struct Picture {
        bool started;
        long long filledPixels;
        bool operator==(const Picture &) const = default;
    };
    Picture pictureOf(int position) const;
    void measureContents();
    void showPosition();
    int screenFrameInterval() const;

    int position_ = 0;
    int max_ = 100;
    int contentsWidth_ = 0;
    int repaintInterval_ = 16; // milliseconds, taken from the screen at each new maximum
    Picture shown_{};
    // Positions from .. to - 1 have the picture shown.
    long long samePictureFrom_ = 0;
    long long samePictureTo_ = 1;
    QElapsedTimer sinceShown_;
    QTimer pending_;
    // Whether pending_ runs: asked of the timer at every move it cost more than the rest of
    // the move.
    bool moveWaiting_ = false;
};
