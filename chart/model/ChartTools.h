// The small drawing tools a chart is described with: a list of text lines, a font, a pen and
// a brush. They only hold values; each change is reported to whoever owns the tool, so that
// the chart can throw away its cached pictures and schedule a repaint.
// They share one file because each is a handful of getters and setters.
#pragma once

#include "Colour.h"

#include <functional>
#include <string>
#include <vector>

// Gives a setting a new value; true when that changed it, so that the caller reports the change
// (setting the value a setting already has changes nothing and repaints nothing).
template <class Setting, class Value>
bool assignIfChanged(Setting &setting, const Value &value)
{
    if (setting == value)
        return false;
    setting = value;
    return true;
}

// Base of every chart property object: tells its owner that something changed.
class ChartProperty {
public:
    ChartProperty(const ChartProperty &) = delete;
    ChartProperty &operator=(const ChartProperty &) = delete;

protected:
    explicit ChartProperty(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~ChartProperty() = default;
    void changed() const
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

// Text lines, UTF-8.
class TStrings : public ChartProperty {
public:
    explicit TStrings(std::function<void()> changed = {}, std::vector<std::string> lines = {})
        : ChartProperty(std::move(changed)), lines_(std::move(lines))
    {}

    void Clear();
    void Add(const std::string &line);
    int Count() const { return static_cast<int>(lines_.size()); }
    // Raises Exception when index is not 0 .. Count() - 1.
    const std::string &operator[](int index) const;

private:
    std::vector<std::string> lines_;
};

class TFont : public ChartProperty {
public:
    explicit TFont(std::function<void()> changed = {}) : ChartProperty(std::move(changed)) {}

    // Size in points; raises Exception unless 1 .. 1000.
    int Size() const { return size_; }
    void SetSize(int points);
    // Family name; empty means the chart widget's own font family.
    std::string Name() const { return name_; }
    void SetName(const std::string &family);

private:
    int size_ = 8;
    std::string name_;
};

// A fixed underlying type, so that a value from outside (a cast int) can be checked, not assumed.
enum TPenStyle : int { psSolid, psDash, psDot };

class TPen : public ChartProperty {
public:
    explicit TPen(std::function<void()> changed = {}) : ChartProperty(std::move(changed)) {}

    // Width in pixels; raises Exception unless 0 .. 100. 0 draws the thinnest line, like 1.
    int Width() const { return width_; }
    void SetWidth(int pixels);
    TColor Color() const { return colour_; }
    void SetColor(TColor c);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);

private:
    int width_ = 1;
    TColor colour_ = clBlack;
    TPenStyle style_ = psSolid;
};

// A fixed underlying type, so that a value from outside (a cast int) can be checked, not assumed.
enum TBrushStyle : int { bsSolid, bsClear };

class TBrush : public ChartProperty {
public:
    explicit TBrush(std::function<void()> changed = {}) : ChartProperty(std::move(changed)) {}

    TColor Color() const { return colour_; }
    void SetColor(TColor c);
    // bsClear fills nothing.
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);

private:
    TColor colour_ = clWhite;
    TBrushStyle style_ = bsSolid;
};
