/*
 * Draws the statistics printout. PrintStatistics opens a painter on the printer, writes the title,
 * hands the next two fifths of the page to DrawSeriesChart and fills the rest with the lines of
 * StatisticsText until the page runs out. DrawSeriesChart scales the first column's values between
 * their min and max, widened to take in the limits. It bins the points into one column per pixel
 * of the plot and draws each bin as a vertical stroke, joined to the previous one unless the
 * columns are a gap apart. The painter's state is saved and restored around the chart.
 */
#include "recording/statisticsreport.h"

#include "analysis/report.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Maps v into r's height, low at the bottom edge and high at the top; with high <= low every value
// sits halfway. E.g. v = 5 in 0..10 over a rect of top 100 and height 200: f = 0.5, bottom() =
// 299, y = 199.
double Y(double v, double low, double high, const QRect& r) {
    const double f = high > low ? (v - low) / (high - low) : 0.5;
    return r.bottom() - f * r.height();
}

} // namespace

void DrawSeriesChart(QPainter& painter, const QRect& area,
                     const std::vector<StatisticsBuilder::Point>& points, const Statistics& figures,
                     const QTimeZone& zone) {
    const QFontMetrics fm = painter.fontMetrics();
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("-0000.000 "));
    // Leaves room for the value labels on the left, half a line on top, a line on the right and
    // two lines below for the times.
    const QRect plot = area.adjusted(labelWidth, fm.height() / 2, -fm.height(), -2 * fm.height());
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(plot);

    const ColumnFigures& c = figures.columns[0];
    // With no values counted, the axis runs from 0 to 1.
    double low = c.count ? c.min : 0, high = c.count ? c.max : 1;
    if (figures.above)
        high = std::max(high, *figures.above), low = std::min(low, *figures.above);
    if (figures.below)
        high = std::max(high, *figures.below), low = std::min(low, *figures.below);
    // A flat range, e.g. every value 5.0, becomes 4 to 6, so a constant series lies at mid-height.
    if (high <= low) {
        high = low + 1;
        low -= 1;
    }
    // Only the left edge and width of this rect are used; each label gets its own rect centred on
    // its edge of the plot.
    const QRect labels(area.left(), 0, labelWidth - fm.averageCharWidth(), 0);
    painter.drawText(QRect(labels.left(), plot.top() - fm.height() / 2, labels.width(), fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, NumberText(high));
    painter.drawText(QRect(labels.left(), plot.bottom() - fm.height() / 2, labels.width(), fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, NumberText(low));
    painter.drawText(QRect(area.left(), area.top(), labelWidth, fm.height()), Qt::AlignLeft, c.unit);
    if (!points.empty()) {
        const int textTop = plot.bottom() + fm.height() / 4;
        painter.drawText(QRect(plot.left(), textTop, plot.width(), fm.height()), Qt::AlignLeft,
                         ZoneTimeText(figures.firstUtc, zone));
        painter.drawText(QRect(plot.left(), textTop, plot.width(), fm.height()), Qt::AlignRight,
                         ZoneTimeText(figures.lastUtc, zone));
    }

    painter.setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
    for (const std::optional<double>& limit : {figures.above, figures.below})
        if (limit) {
            const double y = Y(*limit, low, high, plot);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }

    // One vertical stroke per column from its smallest to its largest value, joined to the
    // next column: a week of readings costs no more to draw than a page is wide.
    const int columns = std::max(1, plot.width());
    const double span = points.empty() ? 0 : static_cast<double>(points.back().utc - points.front().utc);
    std::vector<double> lo(static_cast<size_t>(columns), NAN), hi(static_cast<size_t>(columns), NAN);
    for (size_t i = 0; i < points.size(); ++i) {
        const double v = std::clamp(points[i].value, low, high); // "OL" at the top, "-OL" at the bottom
        if (std::isnan(points[i].value))
            continue;
        // Position by time since the first point; when all points share one time they are spread
        // by index. E.g. 501 columns, span 100 s, a point at 50 s: f = 0.5, column 250.
        const double f = span > 0 ? (points[i].utc - points.front().utc) / span
                                  : (points.size() > 1 ? double(i) / double(points.size() - 1) : 0);
        const auto x = static_cast<size_t>(std::clamp(int(f * (columns - 1)), 0, columns - 1));
        // Each column keeps the smallest and largest value that fell into it.
        lo[x] = std::isnan(lo[x]) ? v : std::min(lo[x], v);
        hi[x] = std::isnan(hi[x]) ? v : std::max(hi[x], v);
    }
    // Columns further apart than a gap stay unjoined: the plot shows where no record was taken.
    const double gapColumns = span > 0 && figures.medianSpacing > 0
                                  ? 3.0 * static_cast<double>(figures.medianSpacing) * (columns - 1) / span
                                  : columns;
    painter.setPen(QPen(Qt::blue, 0));
    QPointF previous;
    int previousX = -1;
    for (int x = 0; x < columns; ++x) {
        if (std::isnan(lo[size_t(x)]))
            continue;
        const QPointF top(plot.left() + x, Y(hi[size_t(x)], low, high, plot));
        const QPointF bottom(plot.left() + x, Y(lo[size_t(x)], low, high, plot));
        // Joins only when the last drawn column is within gapColumns, at least 1. E.g. a median
        // spacing of 1 s over 100 s and 501 columns gives 15, so columns 16 or more apart stay
        // apart; without a spacing every drawn column is joined.
        if (previousX >= 0 && x - previousX <= std::max(1.0, gapColumns))
            painter.drawLine(previous, bottom);
        painter.drawLine(bottom, top);
        // The next join starts from this column's top.
        previous = top;
        previousX = x;
    }
    painter.restore();
}

bool PrintStatistics(QPrinter& printer, const QString& title,
                     const std::vector<StatisticsBuilder::Point>& points, const Statistics& figures,
                     const QTimeZone& zone, QString* error) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer could not be opened.");
        return false;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    painter.setFont(font);
    const QRect page = painter.viewport();
    // The metrics are read after setFont, so the line spacing matches the printed text.
    const QFontMetrics fm = painter.fontMetrics();
    const int line = fm.lineSpacing();

    int y = page.top();
    painter.drawText(QRect(page.left(), y, page.width(), line), Qt::AlignLeft,
                     QStringLiteral("Statistics of ") + title);
    y += 2 * line;
    // The chart takes two fifths of the page height, and the text starts one line below it.
    const QRect chart(page.left(), y, page.width(), page.height() * 2 / 5);
    DrawSeriesChart(painter, chart, points, figures, zone);
    y = chart.bottom() + line;

    // The figures as text, as many lines as the page holds; the rest is counted.
    const QStringList lines = StatisticsText(figures, zone).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least one line is always printed. When the lines do not fit, the last room goes to a
    // count instead, e.g. room 10 and 25 lines: 9 shown, then "... and 16 more lines".
    const int room = std::max(1, (page.bottom() - y) / line);
    const qsizetype shown = lines.size() <= room ? lines.size() : room - 1;
    for (qsizetype i = 0; i < shown; ++i, y += line)
        painter.drawText(page.left(), y + fm.ascent(), lines[i]);
    if (shown < lines.size())
        painter.drawText(page.left(), y + fm.ascent(),
                         QStringLiteral("... and %1 more lines").arg(lines.size() - shown));
    // A failure reported only at end() still makes the print count as failed.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The printer reported an error.");
        return false;
    }
    return true;
}
