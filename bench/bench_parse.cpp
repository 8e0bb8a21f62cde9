// Times the list file reader on generated data files of 86400 and 864000 records and
// reports the peak resident memory; then the row store the list windows read files into.
// A plain timing program: it prints, it never fails.
#include "recording/datafile.h"
#include "recording/rowstore.h"

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

QByteArray GeneratedFile(qint64 records)
{
    QByteArray data = HeadingLine("A", "Hz");
    data.reserve(records * 40);
    const QDateTime start(QDate(2026, 1, 10), QTime(14, 30, 5));
    for (qint64 n = 1; n <= records; ++n) {
        const QString value1 = QString::number(n % 10000 / 100.0, 'f', 2);
        data += RecordLine(n, RecordText(start.addSecs(n), value1, QStringLiteral("50.0")));
    }
    return data;
}

// CPU time of this thread: on a busy machine it shows the parser's own cost.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void TimeParse(qint64 records)
{
    const QByteArray data = GeneratedFile(records);
    double best = 1e9, bestCpu = 1e9;
    qsizetype rows = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        const double cpuStart = CpuMs();
        timer.start();
        const QList<QStringList> parsed = ParseListFile(data);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        bestCpu = std::min(bestCpu, CpuMs() - cpuStart);
        rows = parsed.size();
    }
    std::printf("ParseListFile: %lld records, %.1f MB, %lld rows, best of 5: %.1f ms (%.1f ms CPU), peak RSS %ld MiB\n",
                static_cast<long long>(records), data.size() / 1e6, static_cast<long long>(rows), best, bestCpu,
                PeakRssKiB() / 1024);
}

// The store takes the file's own buffer: each run hands it a fresh copy, made outside the timing.
void TimeStore(qint64 records)
{
    const QByteArray data = GeneratedFile(records);
    double best = 1e9, bestCpu = 1e9;
    qsizetype rows = 0, bytes = 0;
    for (int run = 0; run < 5; ++run) {
        QByteArray copy(data.constData(), data.size());
        QElapsedTimer timer;
        const double cpuStart = CpuMs();
        timer.start();
        const RowStore store = RowStore::fromListFile(std::move(copy), 64);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        bestCpu = std::min(bestCpu, CpuMs() - cpuStart);
        rows = store.rowCount();
        bytes = store.memoryBytes();
    }
    std::printf("RowStore:      %lld records, %.1f MB, %lld rows, best of 5: %.1f ms (%.1f ms CPU), held in %.1f MB\n",
                static_cast<long long>(records), data.size() / 1e6, static_cast<long long>(rows), best, bestCpu,
                bytes / 1e6);
}

} // namespace

int main()
{
    TimeParse(RecordsPerFile);
    TimeParse(10 * RecordsPerFile);
    TimeStore(RecordsPerFile);
    TimeStore(10 * RecordsPerFile);
    return 0;
}
