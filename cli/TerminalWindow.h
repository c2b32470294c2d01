// The estimation run's window on a terminal: results go to one stream (the three lines of a run,
// or one CSV or JSON record), a progress line to another (standard error when it is a terminal),
// and the points, when asked for, to a points file. It keeps no points, only how many there are,
// so its memory does not grow with the count.
#pragma once

#include "ExperimentTable.h"
#include "WindowOperations.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

class PointsWriter;

// `none` writes no run's results (a summary takes their place).
enum class ResultFormat { text, csv, json, none };

// Raised by the window's operations when an output cannot be written: the run stops there.
struct OutputFailure {
    enum Output { results, points } output;
};

class TerminalWindow : public WindowOperations {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The results file's header, as the page and the Experiment window write it.
    static constexpr const char *csvHeader = runResultsCsvHeader;

    // `progress` may be null: then no progress line is ever shown.
    TerminalWindow(std::ostream &results, std::ostream *progress,
                   Clock clock = &std::chrono::steady_clock::now);

    void setFormat(ResultFormat format) { format_ = format; }
    // The text lines in `language` (isResultLanguage); the design's Korean unless set.
    void setLanguage(std::string language) { language_ = std::move(language); }
    // Every point of every run goes to `points` too (null: nowhere).
    void setPointsWriter(PointsWriter *points) { points_ = points; }
    void setCountText(std::string text) { countText_ = std::move(text); }
    // How many columns the progress line's terminal has now (0: unknown); unset, no limit.
    void setColumns(std::function<std::size_t()> columns) { columns_ = std::move(columns); }
    // What comes before the first run: the CSV header. Raises OutputFailure.
    void writeStart();

    std::string pointCountText() override { return countText_; }
    void setProgressMax(std::int32_t maximum) override;
    void setProgressPosition(std::int32_t position) override;
    void processMessages() override {}
    std::int32_t pointCount() override { return pointTotal_; }
    void clearPoints() override { pointTotal_ = 0; }
    void addPoint(double x, double y, const std::string &, TColor colour) override;
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added) override;
    // The same as the run classified them: without --points only counted.
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits, int,
                             int count, int &added) override;
    // Text: each line as it comes; CSV and JSON: a record made of the numbers.
    void appendResultLine(const std::string &line) override;
    void appendResult(const RunResult &result) override;

    // A run shorter than this shows no progress at all; a shown line changes at most this often.
    static constexpr std::chrono::milliseconds quietStart{500};
    static constexpr std::chrono::milliseconds redrawInterval{100};

    // The progress of runs counted without the window (a summary's): `done` of `total` runs,
    // shown as a run's points are, once half a second has passed since `done` was 0; `total`
    // of `total` wipes the line.
    void setRunsProgress(std::int64_t done, std::int64_t total);

    // Clears the progress line, if one is shown (before a message, for instance).
    void wipeProgress();

private:
    // The points from `added` on to the points file, if there is one, isInside(i) telling
    // whether point i is inside; counted either way. Raises OutputFailure.
    template <class IsInside>
    void takePoints(const float *coordinates, int count, int &added, IsInside isInside);
    void writeResults(const std::string &text);
    // Ends the points file's run at the run's first result; raises OutputFailure.
    void endPointsRun();

    std::ostream &results_;
    std::ostream *progress_;
    Clock clock_;
    std::function<std::size_t()> columns_;
    std::string language_ = "ko";
    ResultFormat format_ = ResultFormat::text;
    PointsWriter *points_ = nullptr;
    std::string countText_;
    std::int32_t pointTotal_ = 0;
    std::int32_t maximum_ = 0;
    std::int32_t run_ = 0;
    // The points file has begun a run and not yet ended it.
    bool pointsRunOpen_ = false;
    std::chrono::steady_clock::time_point runStart_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::size_t shownWidth_ = 0;
};

// Draws the progress line "P% (DONE of TOTAL UNIT)" over the one `shownWidth` wide drawn before,
// fitted to a terminal of `columns` (0: unknown): shortened to the percentage, or nothing where
// even that does not fit. Returns the width drawn (0: none, nothing written).
std::size_t drawProgressLine(std::ostream &out, std::int64_t done, std::int64_t total,
                             const char *unit, std::size_t shownWidth, std::size_t columns);
