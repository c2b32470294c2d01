// Closes every modal box that opens while it lives, as a user would, and keeps what each one
// said. A modal box would otherwise hold a headless test for ever.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool modal;
    // How the box's label takes its text: as plain text, as markup, or guessing.
    Qt::TextFormat format;
    // The window the box belongs to, none for a box of its own.
    QWidget *owner;
};

class ErrorBoxes : public QObject {
public:
    ErrorBoxes();

    const std::vector<ShownBox> &shown() const { return shown_; }
    // Waits, handling events, until `count` boxes have been shown or `milliseconds` have passed.
    bool waitFor(std::size_t count, int milliseconds = 5000);

private:
    void closeOpenBox();

    QTimer timer_;
    std::vector<ShownBox> shown_;
};
