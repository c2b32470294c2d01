// The standard descriptors 0-2 as the tool found them. One that was closed is held by a
// descriptor that refuses every write (EBADF, as a closed one would), so no file the tool opens
// takes its number and receives what was meant for standard output or standard error.
#pragma once

#include <array>

// Call before anything opens a file. Returns which of 0, 1 and 2 were closed.
std::array<bool, 3> holdStandardDescriptors();
