// Ctrl-C and SIGTERM on a terminal: the progress line is wiped before the process ends with the
// conventional status (128 + the signal's number). The handler does only what is safe there: it
// writes the blanks with write(2) and calls _exit, so nothing is flushed or half-destroyed.
#pragma once

#include <cstddef>

// Installs the handlers for SIGINT and SIGTERM; the wipe goes to `progressFd` (-1: none).
void exitOnInterruption(int progressFd);

// How wide the progress line on screen is now (0: none), for the handler to wipe.
void setShownProgressWidth(std::size_t width);

// Wipes that line as the handler does, with nothing that allocates (for a message about memory).
void wipeShownProgress();
