/*
 * Keeps the trend chart's horizontal window and maps trigger levels to pixels. follow moves the
 * window as points arrive and sets extent, against which zoomPercent, zoomTo and zoomAt measure.
 */
#include "monitor/chartrange.h"

#include <algorithm>
#include <cmath>

namespace Monitoring {

void ChartRange::follow(double x, double newestX, int ring)
{
    // Scrolls only when the point lies within ring + 5 slots of the right edge; extent follows max
    // either way.
    if (x > max - ring - 5) {
        max = newestX + 5;
        min = max - 100;
    }
    extent = int(std::trunc(max));
}

int ChartRange::zoomPercent() const
{
    // Example: extent 400 gives 25.
    return extent > 0 ? int(100.0 / extent * 100.0) : 100;
}

void ChartRange::zoomTo(int percent)
{
    const int w = percent * extent / 100;
    max = min + w;
    if (max > extent) {
        max = extent;
        min = max - w;
    }
}

void ChartRange::zoomAt(int percent, double fromCentre)
{
    // Widths are truncated to whole slots and the change is split between both sides. Example:
    // window 100..200, extent 400, percent 50, click at 0.1: d 10, half 50, giving 60..260.
    const int w0 = int(std::trunc(max - min));
    const int w = percent * extent / 100;
    const int d = int(std::trunc(w0 * fromCentre));
    const int half = (w - w0) / 2;
    const double newMax = max + d + half;
    if (newMax <= extent) {
        max = newMax;
        min = min + d - half;
        if (min < 0) {
            min = 0;
            max = w;
        }
    } else {
        max = extent;
        min = max - w;
    }
}

int levelAtPixel(int y, int top, int bottom, int maximum)
{
    const int clamped = std::clamp(y, top, bottom);
    const int height = std::max(1, bottom - top);
    // Pixels above the plot clamp to maximum, below it to 0; a zero-height plot divides by 1.
    return int(std::trunc(double(bottom - clamped) * maximum / height));
}

int pixelOfLevel(int level, int top, int bottom, int maximum)
{
    const int height = bottom - top;
    // The inverse of levelAtPixel, without clamping.
    return bottom - int(std::trunc(double(level) / std::max(1, maximum) * height));
}

} // namespace Monitoring
