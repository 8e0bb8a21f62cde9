// Time and memory of the reading lists: loading a day of one-second records (86400) into
// FileList, then ten days, and the live list growing row by row with its grid on screen.
// Targets: a day of records loads in under 20 ms; a list holds its rows in at most twice its
// file's size; time and memory grow linearly with the rows (ten days cost about ten days).
#include "core/appstate.h"
#include "platform/dialogs.h"
#include "recording/datafile.h"
#include "recording/filetransfer.h"
#include "recording/listwindow.h"
#include "recording/loaddatafile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
// The open dialog answers with the file under test; nothing else is asked.
class BenchDialogs : public Dialogs {
public:
    // The file openFile hands back; loadOnce sets it before each load, so every load opens the
    // file under test.
    QString path;
    Answer message(QWidget*, const QString& text, const QString&, Icon, bool, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(QWidget*, const QString&, int) override { return path; }
    QString saveFile(QWidget*, const QString&, int, bool) override { return {}; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
};

// Returns the resident set size in KiB from the VmRSS line of /proc/self/status; std::stol skips
// the spaces after the six-character tag and stops at " kB". Returns -1 when the file or the line
// is absent.
long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Builds the whole file in memory and writes it in one call, so false means either the open failed
// or the write came up short. Record n is stamped n seconds after the start time.
bool writeDataFile(const QString& path, qint64 records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray all = HeadingLine("A", "Hz");
    const QDateTime start(QDate(2011, 1, 10), QTime(14, 30, 5));
    for (qint64 n = 1; n <= records; ++n)
        all += RecordLine(n, RecordText(start.addSecs(n), "12.34", "50.0"));
    return f.write(all) == all.size();
}

struct Load {
    double ms = 0;
    double bytesPerRow = 0;
    double nsPerRow = 0;
    bool withinTwiceFile = false;
};

// Each call builds a fresh FileListSlot, so the three runs of a size do not share a list. ms stops
// before the event loop runs and shownMs includes the grid's first layout; both runs are timed by
// the same timer.
Load loadOnce(AppState& state, BenchDialogs& dialogs, QWidget& main, const QString& path, qint64 records)
{
    FileListSlot slot(state, dialogs, &main);
    FileDialogSetup cmd1;
    dialogs.path = path;
    const qint64 fileBytes = QFileInfo(path).size();
    const long before = rssKiB();
    QElapsedTimer t;
    t.start();
    FileList* list = LoadDataFile(state, dialogs, &main, cmd1, OpenFrom::Toolbar, slot, {});
    const double ms = t.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents(); // the grid lays itself out once
    const double shownMs = t.nsecsElapsed() / 1e6;
    const long after = rssKiB();
    // When the load returns no list, held is 0 and rows is printed as -1.
    const qint64 held = list ? list->model().memoryBytes() : 0;
    const int rows = list ? list->model().rowCount() : -1;
    std::printf("load %7lld records (%5.1f MiB file): %7.1f ms (%7.1f ms shown), rows %d, rows held in %.1f MiB "
                "= %.2f x the file, RSS +%ld MiB (total %ld MiB)\n",
                static_cast<long long>(records), fileBytes / 1048576.0, ms, shownMs, rows, held / 1048576.0,
                double(held) / double(fileBytes), (after - before) / 1024, after / 1024);
    if (list)
        list->close();
    // Runs pending deferred deletions now, so objects that closing the list scheduled for deletion
    // are gone before the next load reads RSS.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Per-row figures divide by the records written, not the rows shown. For example, 17.28 ms
    // over 86400 records gives 200 ns a row.
    return {ms, double(held) / double(records), 1e6 * ms / double(records), held <= 2 * fileBytes};
}
} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless the caller picked a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppState state;
    BenchDialogs dialogs;
    // The main window, with its text and toolbar, is up when the user opens a file.
    QWidget main;
    auto* bar = new QToolBar(&main);
    bar->addAction(QStringLiteral("Open"));
    auto* caption = new QLabel(QStringLiteral("12.34 A"), &main);
    caption->move(0, 40);
    main.resize(400, 300);
    // The window is shown and its events are processed before any timing, so its own first layout
    // is not counted in a load.
    main.show();
    QCoreApplication::processEvents();
    QTemporaryDir dir;

    std::vector<Load> loads;
    // Runs one day and ten days of records. The two files sit in the temporary folder and are
    // removed with it.
    for (const qint64 records : {RecordsPerFile, 10 * RecordsPerFile}) {
        const QString path = dir.filePath(QString("day%1.pwq").arg(records));
        if (!writeDataFile(path, records)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // The best of three: the machine's other work only ever adds time.
        Load best = loadOnce(state, dialogs, main, path, records);
        // Two more runs follow the first. Only the fastest Load is kept, with its memory figures.
        for (int again = 0; again < 2; ++again) {
            const Load next = loadOnce(state, dialogs, main, path, records);
            if (next.ms < best.ms)
                best = next;
        }
        loads.push_back(best);
    }
    const Load& day = loads[0];
    const Load& tenDays = loads[1];
    const bool fast = day.ms < 20;
    const bool small = day.withinTwiceFile && tenDays.withinTwiceFile;
    // These ratios compare the cost of one row at ten days with one row at one day. For example,
    // 220 ns against 200 ns gives 1.1, under the 1.5 limit, so the linear target is met.
    const double timeRatio = tenDays.nsPerRow / day.nsPerRow, memoryRatio = tenDays.bytesPerRow / day.bytesPerRow;
    const bool linear = timeRatio < 1.5 && memoryRatio < 1.5;
    std::printf("target: 86400 records load in under 20 ms: %.1f ms (best of three), %s\n", day.ms, fast ? "met" : "MISSED");
    std::printf("target: rows held in at most twice the file's size: %s\n", small ? "met" : "MISSED");
    std::printf("target: linear in rows: ten days cost %.2f x the time and %.2f x the memory a row of one day, %s\n",
                timeRatio, memoryRatio, linear ? "met" : "MISSED");

    {
        // The live list is scoped to this block, so it is destroyed before main returns.
        state.ListUnit1 = "A";
        state.ListUnit2 = "Hz";
        RealTimeList live(state, dialogs, &main);
        live.show();
        const QString text = RecordText(QDateTime(QDate(2011, 1, 10), QTime(14, 30, 5)), "12.34", "50.0");
        const long before = rssKiB();
        QElapsedTimer t;
        t.start();
        for (qint64 n = 1; n <= RecordsPerFile; ++n)
            live.appendRecord(QString::number(n) + u'\t' + text);
        const double ms = t.nsecsElapsed() / 1e6;
        // Events run after the timer is read, so the repaint is left out of ms. The RSS reading
        // that follows still includes it.
        QCoreApplication::processEvents();
        const long after = rssKiB();
        std::printf("append %lld rows one by one to RealTimeList: %8.1f ms (%.2f us a row), rows held in %.1f MiB, "
                    "RSS +%ld MiB (total %ld MiB; freed list memory is reused)\n",
                    static_cast<long long>(RecordsPerFile), ms, 1000.0 * ms / RecordsPerFile,
                    live.model().memoryBytes() / 1048576.0, (after - before) / 1024, after / 1024);
    }
    return 0;
}
