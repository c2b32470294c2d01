/*
 * Sets up the text box and reads or extends its document by blocks; a block is one line of text,
 * however many rows it is wrapped to on the screen.
 */
#include "controls/Memo.h"

#include <QTextBlock>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

std::vector<std::string> TMemo::Lines() const
{
    std::vector<std::string> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    return lines;
}

void TMemo::addLine(const std::string &line) { appendPlainText(QString::fromStdString(line)); }
