// Times the recording's data file writer: one day of records (86400 lines, then the first
// continuation file) written line by line, each line in its own write call, synced at most
// once a second. At one record a second the writer's cost per line is what a tick pays.
// A plain timing program: it prints, it never fails.
#include "recording/datafile.h"
#include "recording/recordingfile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("bench_recording: no temporary folder\n");
        return 0;
    }
    const QString first = dir.filePath(QStringLiteral("bench.pwq"));
    const QDateTime start(QDate(2026, 1, 10), QTime(14, 30, 5));
    constexpr qint64 Records = RecordsPerFile + 1;

    RecordingFile file;
    QElapsedTimer wall;
    wall.start();
    bool ok = file.create(first, QStringLiteral("A"), QStringLiteral("Hz"));
    for (qint64 n = 1; ok && n <= Records; ++n) {
        ok = file.writeRecord(n,
                              RecordText(start.addSecs(n), QStringLiteral("12.34"), QStringLiteral("50.0")));
        if (ok && n % RecordsPerFile == 0)
            ok = file.startContinuation();
    }
    ok = file.close() && ok;
    const double ms = wall.nsecsElapsed() / 1e6;

    std::printf("bench_recording: %lld records in %.1f ms (%.2f us a record), %lld + %lld bytes%s%s\n",
                static_cast<long long>(Records), ms, ms * 1000.0 / Records,
                static_cast<long long>(QFileInfo(first).size()),
                static_cast<long long>(QFileInfo(ContinuationFileName(first, 1)).size()),
                ok ? "" : ", failed: ", ok ? "" : qPrintable(file.error()));
    return 0;
}
