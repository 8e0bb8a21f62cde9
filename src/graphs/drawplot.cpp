/*
 * Draws a plot window's range of records from a reading list into the window's surface, yielding
 * to the event loop between time slices. DataLine batches the connecting segments, collapsing the
 * points of one pixel column into a vertical span; flush draws the batch, and each record mark
 * forces a flush so marks and lines overlap in record order. After each slice the loop re-checks
 * the window through a QPointer, its closed_ flag and epoch_, and the list, ending with the
 * matching DrawPlotEnd. The drawing_ flag turns away a second DrawPlot on the same window while
 * one waits in processEvents.
 */
#include "graphs/drawplot.h"

#include "core/appstate.h"
#include "graphs/chartrules.h"
#include "graphs/listplot.h"
#include "recording/listwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr qint64 CaptionSliceMs = 100; // the progress in the caption changes this often

using Style = DrawingSurface::Style;

// The data line, gathered to be drawn in one go. Where many records share a pixel column (a
// long list in a narrow window), the segments inside that column become one vertical span:
// a connected line inside one column covers exactly the pixels between its lowest and its
// highest point there, so the picture stays the same with far fewer lines.
class DataLine {
public:
    // The open column's span is emitted first, so no segment joins the previous point to this one.
    void moveTo(QPointF p)
    {
        closeColumn();
        startColumn(p);
    }
    // Points rounding to the current column only widen its low..high span; a point in a new column
    // closes the span and gets one segment from the column's last point.
    void lineTo(QPointF p)
    {
        if (!started_) {
            startColumn(p);
            return;
        }
        if (std::round(p.x()) == column_) {
            low_ = std::min(low_, p.y());
            high_ = std::max(high_, p.y());
            last_ = p;
            return;
        }
        closeColumn();
        lines_.append(QLineF(last_, p));
        startColumn(p);
    }
    // The lines so far; the line goes on from its last point.
    QList<QLineF> take()
    {
        closeColumn();
        // Restarting at last_ keeps the next lineTo joined to the drawn line while the emitted
        // span starts afresh.
        if (started_)
            startColumn(last_);
        return std::exchange(lines_, {});
    }

private:
    void startColumn(QPointF p)
    {
        started_ = true;
        column_ = std::round(p.x());
        low_ = high_ = p.y();
        last_ = p;
    }
    void closeColumn()
    {
        if (started_ && high_ != low_)
            lines_.append(QLineF(column_, low_, column_, high_));
        // Resetting the span to the last point's height keeps a later close from emitting the same
        // span twice.
        low_ = high_ = last_.y();
    }

    QList<QLineF> lines_;
    bool started_ = false;
    double column_ = 0, low_ = 0, high_ = 0;
    QPointF last_;
};

// A list counts as gone once it is destroyed (the QPointer reads null) or reports itself closed.
bool ListUsable(const QPointer<ListWindow>& list) { return list && !list->isClosed(); }

void GridLines(DrawingSurface& s, const ChartGeometry& g)
{
    const double l = g.left, b = g.bottom, h = g.height, w = g.width;
    s.setDrawWidth(1);
    s.setDrawStyle(Style::Solid);
    s.setForeColor(DrawingSurface::paletteColor(7));
    // The solid centre line reaches two pixels past the plot on each side; the seven dotted lines
    // at the other eighths, bottom excluded, span the plot width only.
    s.line(l - 2, b - h / 2, w + l + 2, b - h / 2);
    s.setDrawStyle(Style::Dot);
    QList<QLineF> lines;
    for (double y : {b - h / 8, b - 7 * h / 8, b - 3 * h / 4, b - 5 * h / 8, b - h, b - 3 * h / 8, b - h / 4})
        lines.append(QLineF(l, y, l + w, y));
    s.lines(lines);
    s.setDrawStyle(Style::Solid);
}

void Mark(DrawingSurface& s, const ChartGeometry& g, RecordMark mark, double x, qint64 record)
{
    const double b = g.bottom, h = g.height;
    s.setForeColor(DrawingSurface::paletteColor(7));
    if (mark == RecordMark::Numbered) {
        s.setDrawStyle(Style::Dot);
        s.line(x, b, x, b - h - 10);
        s.setDrawStyle(Style::Solid);
        const QString number = QString::number(record);
        s.setForeColor(Qt::black);
        s.text(x - s.textWidth(number), b + 10, number);
    } else if (mark == RecordMark::Short) {
        s.line(x, b - 3.8 * h / 8, x, b - 4.2 * h / 8);
    }
}
} // namespace

DrawPlotEnd DrawPlot(ListPlot& window, ListWindow* list, int eventSliceMs)
{
    // Checked before anything is touched, so a nested call returns without clearing drawing_.
    if (window.drawing_)
        return DrawPlotEnd::Busy;
    if (window.closed_)
        return DrawPlotEnd::WindowGone;
    // The QPointers notice the window or list being deleted during processEvents, where plain
    // references would dangle.
    QPointer<ListPlot> plot(&window);
    QPointer<ListWindow> source(list);
    if (!ListUsable(source))
        return DrawPlotEnd::ListGone;

    window.drawing_ = true;
    const int epoch = window.epoch_;
    const QString caption = window.windowTitle();
    AppState& state = window.state_;
    DrawingSurface& s = window.surface_;
    const ChartGeometry g = window.g_;

    const qint64 from = state.PlotFrom, to = state.PlotTo;
    state.PlotSpan = to - from + 1;
    const qint64 span = state.PlotSpan;
    const double min = state.PlotMin, max = state.PlotMax;
    const double step = span > 0 ? double(g.width) / double(span) : 0;
    // Starting at -step puts the first record at g.left after its first increment.
    double xOffset = -step;

    DrawPlotEnd end = DrawPlotEnd::Drawn;
    // An undrawable window or empty range draws nothing but still restores the caption and returns
    // Drawn.
    if (g.drawable() && span > 0) {
        GridLines(s, g);
        s.setForeColor(Qt::black);

        // Data lines are gathered and drawn together; a mark goes on top of the lines
        // before it, as the lines after it go on top of the mark.
        DataLine line;
        const auto flush = [&] {
            s.setDrawStyle(Style::Solid);
            s.setForeColor(Qt::black);
            s.lines(line.take());
        };
        bool havePrevious = false;
        QElapsedTimer events, progress;
        events.start();
        progress.start();

        for (qint64 r = from; r <= to; ++r) {
            // Pending lines are flushed before events run so a repaint shows the drawing so far.
            if (events.elapsed() >= eventSliceMs) {
                flush();
                if (progress.elapsed() >= CaptionSliceMs) {
                    window.setWindowTitle(QString::number(r) + QStringLiteral(" Records Completed"));
                    progress.restart();
                }
                window.update();
                QCoreApplication::processEvents();
                if (!plot || window.closed_) {
                    end = DrawPlotEnd::WindowGone;
                    break;
                }
                if (window.epoch_ != epoch) {
                    end = DrawPlotEnd::Restarted;
                    break;
                }
                if (!ListUsable(source)) {
                    end = DrawPlotEnd::ListGone;
                    break;
                }
                events.restart();
            }

            const ReadingsModel& model = source->model();
            // The row count is read for every record because the model can change while events
            // run; records are 1-based rows, column 2 holding the value text.
            if (r < 1 || r > model.rowCount()) {
                end = DrawPlotEnd::ListGone; // the list holds fewer records than the range
                break;
            }
            xOffset += step;
            const double x = g.left + xOffset;
            const double v = TextValue(model.data(model.index(int(r - 1), 2), Qt::DisplayRole).toString());
            const QPointF point(x, g.bottom - PlotPointHeight(v, min, max, g.height));
            if (havePrevious && xOffset != 0)
                line.lineTo(point);
            else
                line.moveTo(point);
            havePrevious = true;

            // For example, with span 500, k 1, 100, 200, 300, 400 and 500 get numbered marks and k
            // 50, 150, 250, 350 and 450 short ones.
            const RecordMark mark = PlotRecordMark(r - from + 1, span);
            if (mark != RecordMark::None) {
                flush();
                Mark(s, g, mark, x, r);
            }
        }
        // Leftover lines are drawn on every end except a deleted window.
        if (plot)
            flush();
    }

    // drawing_ is cleared only while the window lives; a closed window returns before its caption
    // is restored.
    if (!plot)
        return DrawPlotEnd::WindowGone;
    window.drawing_ = false;
    if (window.closed_)
        return DrawPlotEnd::WindowGone;
    window.setWindowTitle(caption);
    window.update();
    return end;
}
