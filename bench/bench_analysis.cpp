// The figures and the CSV export of ten days of readings at one a second (864000 records),
// each run as the whole program (radozodi-panel --headless stats / export), beside awk's
// min/max/mean of one column of the same file, and the peak memory beside the file's size.
// A plain timing program: it prints the figures and the targets, it never fails.
#include "recording/datafile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace {

constexpr qint64 Records = 864000;

struct Run {
    double seconds = -1;
    long peakKiB = 0;
    int status = -1;
};

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Runs the command with its output thrown away; the wall time and the peak resident memory.
Run Measure(const QStringList& command) {
    QList<QByteArray> bytes;
    for (const QString& a : command)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    const double start = Now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        run.seconds = Now() - start;
        run.peakKiB = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The best wall time of three runs, with the largest peak memory seen.
Run Best(const QStringList& command) {
    Run best;
    for (int i = 0; i < 3; ++i) {
        const Run r = Measure(command);
        if (best.seconds < 0 || (r.seconds >= 0 && r.seconds < best.seconds))
            best = Run{r.seconds, std::max(best.peakKiB, r.peakKiB), r.status};
        else
            best.peakKiB = std::max(best.peakKiB, r.peakKiB);
    }
    return best;
}

// Ten days of power readings at one a second in Berlin's local time, across the end of
// summer time (the repeated hour comes twice in the file, as a recording writes it).
bool WriteFile(const QString& path) {
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime first(QDate(2026, 10, 20), QTime(12, 0), berlin);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = HeadingLine(QStringLiteral("KW"), QStringLiteral("PF"));
    data.reserve(Records * 40);
    const qint64 start = first.toSecsSinceEpoch();
    const QDateTime change(QDate(2026, 10, 25), QTime(1, 0), QTimeZone::utc());
    const qint64 changeUtc = change.toSecsSinceEpoch();
    for (qint64 n = 1; n <= Records; ++n) {
        const qint64 utc = start + n - 1;
        const QDateTime local =
            QDateTime::fromSecsSinceEpoch(utc + (utc < changeUtc ? 7200 : 3600), QTimeZone::utc());
        const QString value1 = QString::number(1 + (n * 7919 % 5000) / 1000.0, 'f', 3);
        data += RecordLine(n, RecordText(local, value1, QStringLiteral("0.950")));
    }
    return file.write(data) == data.size() && file.flush();
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv) {
    // The file is made by a second run of this program: a child's peak memory counts the
    // memory of the process it was started from, which is kept small so.
    if (argc == 3 && QByteArray(argv[1]) == "--write")
        return WriteFile(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    QCoreApplication app(argc, argv);
    qputenv("TZ", "Europe/Berlin");
    qunsetenv("DISPLAY");
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-panel");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("week.pwq"));
    const QString csv = dir.filePath(QStringLiteral("week.csv"));
    if (!QFile::exists(program) ||
        Measure({QCoreApplication::applicationFilePath(), QStringLiteral("--write"), file}).status != 0) {
        std::printf("analysis: cannot set up (program %s)\n", qPrintable(program));
        return 0;
    }
    const double mb = QFile(file).size() / 1e6;
    const long fileKiB = static_cast<long>(QFile(file).size() / 1024);

    const Run awk = Best(
        {QStringLiteral("awk"), QStringLiteral("-F\t"),
         QStringLiteral("NR > 1 { v = $3 + 0; if (n == 0 || v < lo) lo = v; if (n == 0 || v > hi) hi = v; "
                        "s += v; n++ } END { print lo, hi, s / n }"),
         file});
    const Run stats = Best({program, QStringLiteral("--headless"), QStringLiteral("stats"), file});
    // The readings run from 1 to 6 kW in no order: above 5.9 kW comes one record in fifty,
    // some 17000 spells to list.
    const Run json = Best({program, QStringLiteral("--headless"), QStringLiteral("stats"),
                           QStringLiteral("--json"), QStringLiteral("--above"), QStringLiteral("5.9"), file});
    const Run exported = Best({program, QStringLiteral("--headless"), QStringLiteral("export"),
                               QStringLiteral("--overwrite"), file, csv});

    std::printf(
        "analysis of %lld records (%.1f MB, ten days at 1 s across the end of summer time), best of 3:\n",
        static_cast<long long>(Records), mb);
    std::printf("  awk min/max/mean of one column:  %.3f s (the yardstick)\n", awk.seconds);
    std::printf("  stats:                           %.3f s   target: below awk's %.3f s: %s (exit %d)\n",
                stats.seconds, awk.seconds, Verdict(stats.seconds < awk.seconds), stats.status);
    std::printf("  stats --json --above 5.9:        %.3f s   target: below awk's %.3f s: %s (exit %d)\n",
                json.seconds, awk.seconds, Verdict(json.seconds < awk.seconds), json.status);
    std::printf(
        "  export to CSV (%.1f MB):          %.3f s   target: within 2 x awk = %.3f s: %s (exit %d)\n",
        QFile(csv).size() / 1e6, exported.seconds, 2 * awk.seconds,
        Verdict(exported.seconds <= 2 * awk.seconds), exported.status);
    std::printf("  peak memory of stats:            %ld MiB   target: within 2 x the file = %ld MiB: %s\n",
                std::max(stats.peakKiB, json.peakKiB) / 1024, 2 * fileKiB / 1024,
                Verdict(std::max(stats.peakKiB, json.peakKiB) <= 2 * fileKiB));
    std::printf("  peak memory of export:           %ld MiB   target: within 2 x the file = %ld MiB: %s\n",
                exported.peakKiB / 1024, 2 * fileKiB / 1024, Verdict(exported.peakKiB <= 2 * fileKiB));
    return 0;
}
