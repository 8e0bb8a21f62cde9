// The arithmetic of the two charts, apart from any window: where the plot area lies in a
// client area, how high a value is drawn, the texts of the axis labels, which records get
// a mark and where a sweep of the real-time graph puts its time and quarter marks.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

// The plot area in pixels of the client area (origin top left, y downward): its left edge,
// its bottom line, and its height and width. The top line is at bottom - height.
struct ChartGeometry {
    int left = 60;
    int bottom = 0;
    int height = 0;
    int width = 0;

    // A client area smaller than the margins leaves no room for a chart.
    bool drawable() const { return width > 0 && height > 0; }
};

// The real-time graph keeps 75 pixels beside the plot, the data plot 60; both round the
// width down to a multiple of 30 and keep 100 pixels of the height for the margins.
ChartGeometry GraphGeometry(QSize client);
ChartGeometry PlotGeometry(QSize client);

// The number a text begins with, leading blanks skipped; 0 when it begins with none.
double TextValue(QStringView text);

// Height above the bottom line of the real-time graph's point for the value text `text`:
// "-OL" (a "-" and an "L") and values below min lie 3 pixels below the bottom line, "OL"
// (an "L") and values above max 5 pixels above the top line. While the range is empty
// (max not above min) every point sits on the bottom line.
double GraphPointHeight(QStringView text, double min, double max, double plotHeight);

// Height above the bottom line of the data plot's point for the value v, with the same
// margins outside the range and the same bottom line for an empty range.
double PlotPointHeight(double v, double min, double max, double plotHeight);

// The nine labels of the value axis, from min (i = 0) up to max (i = 8), for the values
// min + i x (max - min) / 8. Each is written as the decimal number it stands for: the binary
// noise of that arithmetic is rounded off at twelve significant digits of the axis' largest
// value, so the middle of -1.2..2 reads as 0, never as 2.22044604925031e-16.
// The real-time graph writes one decimal, a half-way value rounded away from zero ("250.0",
// "1.7" for 1.65, "-0.8" for -0.75, "0.0" for anything that rounds to zero); the data plot
// writes every digit, a blank before values that are not negative, no "0" before the point,
// and ".0" after whole numbers (" 125.0", " .25", " .0000125", "-250.0").
QStringList GraphAxisLabels(double min, double max);
QStringList PlotAxisLabels(double min, double max);

// A number as the messages and text boxes show it: "1000", "-1000", "0.5", "2.25".
QString PlainNumber(double v);

// The mark of the k-th record (from 1) of a plotted range of `span` records: a dotted line
// with the record number at the first, the last and every fifth of the range, a short mark
// across the centre line at every other tenth.
enum class RecordMark { None, Numbered, Short };
RecordMark PlotRecordMark(qint64 k, qint64 span);

// The real-time graph's sweep: the offset of the next point (back to 0 once it reaches
// width + 2), and the mark drawn at a point: the time line at the start and half-way, the
// short quarter marks at a quarter and three quarters of the width.
double NextSweepOffset(double offset, double step, double width);
enum class SweepMark { None, Time, Quarter };
SweepMark GraphSweepMark(double offset, double step, double width);

// The keys the limit boxes take: values take digits, "-" and "."; counts take digits only.
// Both take Backspace (Enter is handled by the window).
enum class EntryKind { Value, Count };
bool EntryKeyAccepted(QChar c, EntryKind kind);
