// The window's panels: a raised one-pixel border around the panel's children, and a caption
// drawn in the middle of the panel until it is cleared.
#pragma once

#include <QFrame>

#include <string>

class TPanel : public QFrame {
public:
    explicit TPanel(QWidget *parent);

    std::string Caption() const;
    void SetCaption(const std::string &caption); // UTF-8

    int Height() const { return height(); }
    void SetWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
};
