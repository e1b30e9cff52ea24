#pragma once

// The horizontal window of the trend chart over the sample slots: it
// follows the newest point, zooms as a share of the extent drawn so far,
// and never pans outside 0..extent.
namespace Monitoring {

struct ChartRange
{
    double min = 0;
    double max = 100;
    int extent = 100; // the axis maximum after the newest point

    // A point at slot x was added (newestX the series' largest x); ring:
    // samples kept before a trigger. Keeps the newest point 5 slots from
    // the right edge of a 100-slot window.
    void follow(double x, double newestX, int ring);
    // Zoom value shown: the share of the extent the window shows, in per cent.
    int zoomPercent() const;
    // A zoom value entered (5..100): the window keeps its left edge unless
    // that would run past the extent.
    void zoomTo(int percent);
    // A click in zoom mode at a fraction of the chart's width from its
    // centre (-0.5..0.5): moves towards it, then widens or narrows to
    // percent.
    void zoomAt(int percent, double fromCentre);
    // Dragging may only pan inside 0..extent.
    bool canPan(double newMin, double newMax) const { return newMin >= 0 && newMax <= extent; }
};

// The trigger level a marker at pixel y shows, for a plot from top to
// bottom showing 0..maximum; clamped into the plot.
int levelAtPixel(int y, int top, int bottom, int maximum);
int pixelOfLevel(int level, int top, int bottom, int maximum);

} // namespace Monitoring
