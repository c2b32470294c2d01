// The results of every run the window has shown, kept for saving them as a table: each run
// hands them over as numbers once its lines are shown, so the list itself may be edited freely.
// Nothing here runs per point: a run reaches it once, when it finishes.
#pragma once

#include "RunResult.h"

#include <vector>

class RunRecords {
public:
    // A run finished with `result`; runs inside runs are kept in the order they finish.
    void runShown(const RunResult &result) { runs_.push_back(result); }

    // The finished runs in the order they finished.
    const std::vector<RunResult> &runs() const { return runs_; }

private:
    std::vector<RunResult> runs_;
};
