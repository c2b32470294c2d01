/*
 * Erases the progress line from the terminal, on request or when a signal ends the process. The
 * handler shares the descriptor and the width with normal code, so exitOnInterruption stores the
 * descriptor before it installs the handlers. Until both are set, a wipe writes nothing.
 */
#include "Interruption.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace {

volatile std::sig_atomic_t shownWidth = 0;
int wipeFd = -1;

void writeAll(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(wipeFd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

extern "C" void onInterruption(int signo)
{
    wipeShownProgress();
    _exit(128 + signo);
}

} // namespace

void wipeShownProgress()
{
    static const char blanks[] = "                                                                ";
    if (wipeFd >= 0 && shownWidth > 0) {
        writeAll("\r", 1);
        // A width beyond the array's length goes out in several pieces; sizeof also counts the
        // terminating zero.
        for (auto left = static_cast<std::size_t>(shownWidth); left > 0;) {
            const std::size_t part = std::min(left, sizeof blanks - 1);
            writeAll(blanks, part);
            left -= part;
        }
        writeAll("\r", 1);
        shownWidth = 0;
    }
}

void exitOnInterruption(int progressFd)
{
    wipeFd = progressFd;
    struct sigaction action = {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    // Neither signal may interrupt the handler once it runs.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setShownProgressWidth(std::size_t width)
{
    // The cap keeps a huge width from overflowing the cast.
    shownWidth = static_cast<std::sig_atomic_t>(std::min<std::size_t>(width, 4096));
}
