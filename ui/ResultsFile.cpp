/*
 * Turns result lines into plain text and run records into CSV, each built whole in memory and
 * returned as bytes.
 */
#include "ResultsFile.h"

#include <string_view>

namespace {

void appendField(QByteArray &out, std::string_view field)
{
    // Left bare, a comma or line break would split the field, so 1,000 goes out as "1,000".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field.data(), static_cast<qsizetype>(field.size()));
        return;
    }
    out.append('"');
    for (const char c : field) {
        // A quote inside is doubled, or it would end the field early: a"b becomes "a""b".
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace

QByteArray resultsText(const std::vector<std::string> &lines)
{
    QByteArray out;
    for (const std::string &line : lines) {
        out.append(line.data(), static_cast<qsizetype>(line.size()));
        // The last line ends in a newline too.
        out.append('\n');
    }
    return out;
}

QByteArray resultsCsv(const std::vector<RunRecord> &runs)
{
    QByteArray out("run,points,inside,area,error_percent\n");
    int number = 0;
    for (const RunRecord &run : runs) {
        out.append(QByteArray::number(++number));
        out.append(',');
        out.append(QByteArray::number(run.points));
        for (const std::string *field : {&run.inside, &run.area, &run.errorPercent}) {
            out.append(',');
            appendField(out, *field);
        }
        out.append('\n');
    }
    return out;
}
