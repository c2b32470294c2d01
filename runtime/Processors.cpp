#include "Processors.h"

#include <sched.h>

#include <thread>

unsigned usableProcessors()
{
#ifdef __EMSCRIPTEN__
    // The page's WebAssembly has no threads: its workers are the page's, each a module of its own.
    return 1;
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
#endif
}
