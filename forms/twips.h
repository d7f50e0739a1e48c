#pragma once

#include <QRect>

// The window tables give places and sizes in twips. At 96 dpi a pixel is 15 twips, and Qt's
// device-independent pixels are such pixels, so one division serves every screen.
namespace twips {

inline constexpr int perPixel = 15;

constexpr int toPixels(int twips)
{
    return twips / perPixel;
}

constexpr QPoint point(int x, int y)
{
    return {toPixels(x), toPixels(y)};
}

constexpr QSize size(int width, int height)
{
    return {toPixels(width), toPixels(height)};
}

constexpr QRect rect(int x, int y, int width, int height)
{
    return {point(x, y), size(width, height)};
}

} // namespace twips
