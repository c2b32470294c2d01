// A limit on the process's address space (RLIMIT_AS, as `ulimit -v` sets it) a given room above
// what the process maps now, for as long as it lives or until lift(). Sanitizers map shadow
// memory past any such limit: cases that use it are skipped there.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t room)
    {
        const std::size_t inUse = mapped();
        if (inUse == 0 || getrlimit(RLIMIT_AS, &saved_) != 0)
            return;
        rlimit limit = saved_;
        limit.rlim_cur = inUse + room;
        if (saved_.rlim_max != RLIM_INFINITY && saved_.rlim_max < limit.rlim_cur)
            return;
        set_ = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { lift(); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    // Whether the limit could be set.
    bool set() const { return set_; }
    // The limit as it was before.
    void lift()
    {
        if (set_)
            setrlimit(RLIMIT_AS, &saved_);
        set_ = false;
    }

    // What the process maps now (VmSize of /proc/self/status), in bytes; 0 when unknown.
    static std::size_t mapped()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmSize:"))
                return std::stoull(line.substr(7)) * 1024;
        return 0;
    }

private:
    rlimit saved_{};
    bool set_ = false;
};
