#include "StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::array<bool, 3> holdStandardDescriptors()
{
    std::array<bool, 3> closed{};
    for (int fd = 0; fd < 3; ++fd)
        closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    for (int fd = 0; fd < 3; ++fd) {
        if (!closed[fd])
            continue;
        // The lowest free number is the closed one; /dev/null read-only fails writes with EBADF.
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return closed;
}
