// An output file named on the command line, "-" for standard output: opened (created or
// emptied) at the start, with the name its messages show.
#pragma once

#include "OutputFile.h"

#include <memory>
#include <string>

struct NamedOutput {
    // The file's name as messages show it ("standard output" for -), its control characters
    // written out.
    std::string shownName;
    bool toStandardOutput = false;
    // Null when it could not be opened; then `error` holds the reason's errno.
    std::unique_ptr<OutputFile> file;
    int error = 0;
};

NamedOutput openNamedOutput(const std::string &name);
