/*
 * Each setter goes through assignIfChanged and calls the owner's callback only when the stored
 * value really differs. Range and style checks come before that, so a refused value throws with
 * the tool unaltered and the owner not told. The line list has no such comparison: adding a line
 * is reported even when it is blank.
 */
#include "model/ChartTools.h"

#include "Exception.h"

void TStrings::Clear()
{
    // Clearing an empty list alters no picture, so the owner is not told.
    if (lines_.empty())
        return;
    lines_.clear();
    changed();
}

void TStrings::Add(const std::string &line)
{
    lines_.push_back(line);
    changed();
}

const std::string &TStrings::operator[](int index) const
{
    // Checked while still signed: cast first, -1 would become a huge index.
    if (index < 0 || index >= Count())
        throw Exception("Line index " + std::to_string(index) + " out of range (" +
                        std::to_string(Count()) + " lines)");
    return lines_[static_cast<std::size_t>(index)];
}

void TFont::SetSize(int points)
{
    if (points < 1 || points > 1000)
        throw Exception("A font size must be from 1 to 1000 points, not " + std::to_string(points));
    if (assignIfChanged(size_, points))
        changed();
}

void TFont::SetName(const std::string &family)
{
    if (assignIfChanged(name_, family))
        changed();
}

void TPen::SetWidth(int pixels)
{
    if (pixels < 0 || pixels > 100)
        throw Exception("A pen width must be from 0 to 100 pixels, not " + std::to_string(pixels));
    if (assignIfChanged(width_, pixels))
        changed();
}

void TPen::SetColor(TColor c)
{
    if (assignIfChanged(colour_, c))
        changed();
}

void TPen::SetStyle(TPenStyle s)
{
    if (s != psSolid && s != psDash && s != psDot)
        throw Exception("Unknown pen style " + std::to_string(static_cast<int>(s)));
    if (assignIfChanged(style_, s))
        changed();
}

void TBrush::SetColor(TColor c)
{
    if (assignIfChanged(colour_, c))
        changed();
}

void TBrush::SetStyle(TBrushStyle s)
{
    if (s != bsSolid && s != bsClear)
        throw Exception("Unknown brush style " + std::to_string(static_cast<int>(s)));
    if (assignIfChanged(style_, s))
        changed();
}
