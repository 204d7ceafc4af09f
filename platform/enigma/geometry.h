// Points, sizes and rectangles of the on-screen display, in pixels.
#pragma once

struct ePoint {
    int x = 0;
    int y = 0;
    ePoint() {}
    ePoint(int px, int py) : x(px), y(py) {}
};

struct eSize {
    int w = 0;
    int h = 0;
    eSize() {}
    eSize(int width, int height) : w(width), h(height) {}
};

// left/top inclusive, right/bottom exclusive.
class eRect {
public:
    eRect() {}
    eRect(ePoint topLeft, eSize size) : x1(topLeft.x), y1(topLeft.y), x2(topLeft.x + size.w), y2(topLeft.y + size.h) {}
    // Width and height become exclusive corners: eRect(10, 20, 30, 40) spans x 10..39 and y
    // 20..59, with right() 40 and bottom() 60.
    eRect(int left, int top, int width, int height) : x1(left), y1(top), x2(left + width), y2(top + height) {}

    int left() const { return x1; }
    int top() const { return y1; }
    int right() const { return x2; }
    int bottom() const { return y2; }
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    // A zero or negative extent counts as empty.
    bool isEmpty() const { return x2 <= x1 || y2 <= y1; }
    ePoint topLeft() const { return ePoint(x1, y1); }
    eSize size() const { return eSize(width(), height()); }

    // Moves the rectangle and keeps its size.
    eRect translated(int dx, int dy) const { return eRect(x1 + dx, y1 + dy, width(), height()); }
    eRect intersected(const eRect& other) const;
    eRect united(const eRect& other) const;

private:
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

inline eRect eRect::intersected(const eRect& o) const
{
    eRect r;
    r.x1 = x1 > o.x1 ? x1 : o.x1;
    r.y1 = y1 > o.y1 ? y1 : o.y1;
    r.x2 = x2 < o.x2 ? x2 : o.x2;
    r.y2 = y2 < o.y2 ? y2 : o.y2;
    // Rectangles that do not overlap give a default eRect rather than a partial corner pair.
    if (r.isEmpty())
        return eRect();
    return r;
}

inline eRect eRect::united(const eRect& o) const
{
    // An empty rectangle adds nothing, so uniting with one returns the other unchanged.
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    eRect r;
    r.x1 = x1 < o.x1 ? x1 : o.x1;
    r.y1 = y1 < o.y1 ? y1 : o.y1;
    r.x2 = x2 > o.x2 ? x2 : o.x2;
    r.y2 = y2 > o.y2 ? y2 : o.y2;
    // For example, (0, 0, 10, 10) united with (20, 5, 5, 5) spans x 0..25 and y 0..10.
    return r;
}
