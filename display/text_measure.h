// What laying out text needs of the font: how wide a text is and how tall and deep its lines
// are, at a size. The worker asks its font engine; tests give fixed widths.
#pragma once

struct LineMetrics {
    int glyphHeight;
    int descent;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width in pixels of the zero-terminated text at the size.
    virtual int Width(int size, const char32_t* text) = 0;
    // The tallest glyph and the deepest descent of the subtitle language's letters at the size.
    virtual LineMetrics Metrics(int size) = 0;
};
