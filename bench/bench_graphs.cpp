// Timing of the graphs: DrawPlot over a day of one-second records (86400) in the file list,
// and the real-time graph's one-second tick (a point, its marks, a frame at each new sweep).
// Target: the plot of a day of records is drawn in under 50 ms.
#include "core/appstate.h"
#include "graphs/drawplot.h"
#include "graphs/listplot.h"
#include "graphs/realtimeslm.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "recording/listwindow.h"
#include "recording/plotstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
class BenchDialogs : public Dialogs {
public:
    Answer message(QWidget*, const QString& text, const QString&, Icon, bool, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(QWidget*, const QString&, int) override { return {}; }
    QString saveFile(QWidget*, const QString&, int, bool) override { return {}; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void benchDrawPlot(AppState& state, BenchDialogs& dialogs)
{
    constexpr int Records = 86400;
    FileList list(state, dialogs, nullptr);
    list.model().clear();
    list.model().appendRow(QStringList{"No.s", "Date Time", "A", "Hz"});
    QList<QStringList> rows;
    rows.reserve(Records);
    for (int n = 1; n <= Records; ++n) {
        // A day of a current that swings slowly, with noise.
        const double v = 500 + 400 * std::sin(n / 2000.0) + (n * 7919 % 100) - 50;
        rows.append({QString::number(n), "2011/01/10 14:30:05", QString::number(v, 'f', 2), "50.0"});
    }
    list.model().appendRows(rows);
    SetPlotState(state, list.model());

    ListPlot plot(state, dialogs, nullptr, &list);
    plot.show();
    plot.resize(1000, 600); // a wide window: each record a fraction of a pixel apart
    QCoreApplication::processEvents();
    plot.Timer1->stop();

    std::vector<double> ms;
    for (int run = 0; run < 7; ++run) {
        plot.resize(1000, 600 + (run % 2)); // a fresh frame each run
        plot.Timer1->stop();
        QElapsedTimer t;
        t.start();
        const DrawPlotEnd end = DrawPlot(plot, &list);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (end != DrawPlotEnd::Drawn)
            std::fprintf(stderr, "DrawPlot ended early (%d)\n", int(end));
    }
    std::printf("DrawPlot %d records, plot %d px wide: median %.1f ms, best %.1f ms (target < 50 ms)\n", Records,
                plot.geometry().width, median(ms), *std::min_element(ms.begin(), ms.end()));
}

void benchGraphTick(AppState& state, BenchDialogs& dialogs)
{
    FixedClock clock;
    QLabel value;
    state.CurrentReading.Unit1 = state.GraphUnit1 = "A";
    state.CurrentReading.Unit2 = state.GraphUnit2 = "Hz";
    state.GraphUpper = 1000;
    state.GraphLower = -1000;
    state.GraphMax = 1000;
    state.GraphMin = 0;
    state.GraphOpen = true;
    RealTimeSLM graph(state, dialogs, clock, &value, nullptr);
    graph.show();
    QCoreApplication::processEvents();
    graph.Timer1->stop();

    constexpr int Ticks = 272 * 20; // twenty sweeps, each with its frame
    const QString values[] = {"12.34", "987.6", "OL", "-OL", "500.0"};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Ticks; ++i) {
        value.setText(values[i % 5]);
        graph.Timer1_Timer();
    }
    const double us = t.nsecsElapsed() / 1e3 / Ticks;
    t.restart();
    QCoreApplication::processEvents(); // one repaint of the window
    std::printf("real-time graph tick: %.1f us a tick over %d ticks (frames included); repaint %.2f ms\n", us, Ticks,
                t.nsecsElapsed() / 1e6);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppState state;
    BenchDialogs dialogs;
    benchDrawPlot(state, dialogs);
    benchGraphTick(state, dialogs);
    return 0;
}
