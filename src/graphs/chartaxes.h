// The frame both charts draw around their plot area: the value axis on the left with its
// ticks and labels, and the bottom line.
#pragma once

#include "graphs/chartrules.h"

class DrawingSurface;

// Draws the axis and the bottom line two pixels wide in black in the surface's current draw
// style, then, one pixel wide, 17 ticks up the axis (every other one longer) and 9 labels
// from min to max, each written by `label`. Leaves the draw width at 1.
void DrawChartAxes(DrawingSurface& surface, const ChartGeometry& g, double min, double max,
                   QString (*label)(double));
