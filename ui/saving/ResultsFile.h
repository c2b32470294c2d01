// The result list saved as a file: the list's lines as UTF-8 text, or the numbers of every run
// the window has shown as comma-separated values, one row per run.
#pragma once

#include "RunResult.h"

#include <QByteArray>

#include <string>
#include <vector>

// Each line (UTF-8) followed by a line break.
QByteArray resultsText(const std::vector<std::string> &lines);

// A header `run,points,inside,area,error_percent` and one row per run, numbered from 1, with
// each number as its result line shows it; lines end in a line feed.
QByteArray resultsCsv(const std::vector<RunResult> &runs);
