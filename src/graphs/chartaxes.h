// What the two chart windows share: their toolbar, and the frame both draw around their plot
// area (the value axis on the left with its ticks and labels, and the bottom line).
#pragma once

#include "graphs/chartrules.h"

#include <QString>
#include <QStringList>

#include <functional>

class DrawingSurface;
class QToolBar;
class QWidget;

// The toolbar with the text keys "Limit" and "Print"; a click calls onKey with the key's text.
QToolBar* MakeChartToolbar(QWidget* window, const QString& accessibleName,
                           std::function<void(const QString& key)> onKey);

// Draws the axis and the bottom line two pixels wide in black in the surface's current draw
// style, then, one pixel wide, 17 ticks up the axis (every other one longer) and the 9 labels
// from the bottom up (GraphAxisLabels, PlotAxisLabels). Leaves the draw width at 1.
void DrawChartAxes(DrawingSurface& surface, const ChartGeometry& g, const QStringList& labels);
