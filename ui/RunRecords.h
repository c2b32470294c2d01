// The numbers of every run the window has shown, kept for saving them as a table: taken from
// the result lines as the window appends them, so that the list itself may be edited freely.
// Nothing here runs per point: a run reaches it once for its count and once for each line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One run's numbers, each exactly as its result line shows it.
struct RunRecord {
    std::int32_t points = 0;
    std::string inside;
    std::string area;
    std::string errorPercent;
};

class RunRecords {
public:
    // What one run has shown so far; each run in progress has its own, since a run may start
    // inside another one and finish first.
    struct Gathering {
        std::int32_t points = 0;
        std::string inside;
        std::string area;
    };

    // The run announced its count of points.
    static void countAnnounced(Gathering &run, std::int32_t points) { run.points = points; }
    // The window showed `line` (UTF-8) for the run; its last line completes the record.
    void lineShown(Gathering &run, const std::string &line);

    // The completed runs in the order their last lines were shown.
    const std::vector<RunRecord> &runs() const { return runs_; }

private:
    std::vector<RunRecord> runs_;
};
