// The program's error class: a message and a help-context number. Every error the program
// reports to the user is one of these; the application object shows its message.
// Standard C++ only, so the estimation core can raise it without any window framework.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message, int helpContext = 0)
        : message_(std::move(message)), helpContext_(helpContext)
    {}

    const std::string &Message() const noexcept { return message_; }
    int HelpContext() const noexcept { return helpContext_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    int helpContext_;
};
