/*
 * Builds the bytes of a results file in memory, as plain lines or as a table of runs, and leaves
 * the choice between them and the writing to the caller.
 */
#include "saving/ResultsFile.h"

QByteArray resultsText(const std::vector<std::string> &lines)
{
    QByteArray out;
    for (const std::string &line : lines) {
        out.append(line.data(), static_cast<qsizetype>(line.size()));
        out.append('\n');
    }
    return out;
}

QByteArray resultsCsv(const std::vector<RunResult> &runs)
{
    // With no runs the header stands alone; a first run of 100 points, 78 inside, starts its row
    // "1,100,78,".
    QByteArray out("run,points,inside,area,error_percent\n");
    int number = 0;
    for (const RunResult &run : runs) {
        // Numbers only, with no comma, quote or line break: no field needs quoting.
        out.append(QByteArray::number(++number));
        out.append(',');
        out.append(QByteArray::number(run.points));
        out.append(',');
        out.append(QByteArray::number(run.inside));
        for (const float value : {run.area, run.errorPercent}) {
            out.append(',');
            out.append(QByteArray::fromStdString(resultText(value)));
        }
        out.append('\n');
    }
    return out;
}
