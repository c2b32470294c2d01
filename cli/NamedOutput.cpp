/*
 * Maps a name to an OutputFile that owns its descriptor, or to an errno for the caller to report.
 */
#include "NamedOutput.h"

#include "VisibleText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

NamedOutput openNamedOutput(const std::string &name)
{
    NamedOutput output;
    output.toStandardOutput = name == "-";
    output.shownName = output.toStandardOutput ? "standard output" : VisibleText(name);
    if (output.toStandardOutput) {
        // Owned too, so closing this output closes the process's standard output.
        output.file = std::make_unique<OutputFile>(STDOUT_FILENO, true);
        return output;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        output.error = errno;
    else
        output.file = std::make_unique<OutputFile>(fd, true);
    return output;
}
