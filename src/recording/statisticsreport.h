// The Statistics window's printout: one page with the title, a plot of the list's first
// value over time, and the figures as text.
#pragma once

#include "analysis/statistics.h"

#include <QString>
#include <QTimeZone>

class QPainter;
class QPrinter;
class QRect;

// Draws the first value of the points over their time into `area`: a frame, the value axis
// from the smallest to the largest number, the start and end times, the limits as dashed
// lines. Many points are drawn as one vertical stroke per column of the area.
void DrawSeriesChart(QPainter& painter, const QRect& area,
                     const std::vector<StatisticsBuilder::Point>& points, const Statistics& figures,
                     const QTimeZone& zone);

// Prints the one-page report; false with the reason in *error when the printer fails.
bool PrintStatistics(QPrinter& printer, const QString& title,
                     const std::vector<StatisticsBuilder::Point>& points, const Statistics& figures,
                     const QTimeZone& zone, QString* error);
