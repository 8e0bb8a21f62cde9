// Timing of the reading lists: loading a day of one-second records (86400) into FileList,
// then ten days, and the live list growing row by row with its grid on screen.
// Target: a day of records loads in under 50 ms.
#include "app/appstate.h"
#include "platform/dialogs.h"
#include "recording/datafile.h"
#include "recording/filetransfer.h"
#include "recording/listwindow.h"
#include "recording/loaddatafile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTableView>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The open dialog answers with the file under test; nothing else is asked.
class BenchDialogs : public Dialogs {
public:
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

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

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

void loadOnce(AppState& state, BenchDialogs& dialogs, QWidget& main, const QString& path, qint64 records)
{
    FileListSlot slot(state, dialogs, &main);
    FileDialogSetup cmd1;
    dialogs.path = path;
    const long before = rssKiB();
    QElapsedTimer t;
    t.start();
    FileList* list = LoadDataFile(state, dialogs, &main, cmd1, OpenFrom::Toolbar, slot, {});
    const double ms = t.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents(); // the grid lays itself out once
    const double shownMs = t.nsecsElapsed() / 1e6;
    const long after = rssKiB();
    std::printf("load %7lld records: %8.1f ms (%8.1f ms shown), rows %d, RSS +%ld MiB (total %ld MiB)\n",
                static_cast<long long>(records), ms, shownMs, list ? list->model().rowCount() : -1,
                (after - before) / 1024, after / 1024);
    if (list)
        list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppState state;
    BenchDialogs dialogs;
    QWidget main;
    QTemporaryDir dir;

    for (const qint64 records : {RecordsPerFile, 10 * RecordsPerFile}) {
        const QString path = dir.filePath(QString("day%1.pwq").arg(records));
        if (!writeDataFile(path, records)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        loadOnce(state, dialogs, main, path, records);
    }

    {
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
        QCoreApplication::processEvents();
        const long after = rssKiB();
        std::printf("append %lld rows one by one to RealTimeList: %8.1f ms (%.2f us a row), "
                    "RSS +%ld MiB (total %ld MiB; freed list memory is reused)\n",
                    static_cast<long long>(RecordsPerFile), ms, 1000.0 * ms / RecordsPerFile, (after - before) / 1024,
                    after / 1024);

    }
    std::printf("target: a day of records (86400) loads in under 50 ms\n");
    return 0;
}
