// The result list: an editable multi-line text that wraps long lines and shows no scroll bars
// (the wheel and the keys still scroll it). Tab moves the focus on instead of typing a tab.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <vector>

class TMemo : public QPlainTextEdit {
public:
    explicit TMemo(QWidget *parent);

    // The lines as the user sees them between line breaks, UTF-8.
    std::vector<std::string> Lines() const;
    // Adds `line` (UTF-8) after the last line.
    void addLine(const std::string &line);
};
