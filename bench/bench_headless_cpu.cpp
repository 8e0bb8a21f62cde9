// CPU cost of recording without windows: `radozodi-panel --headless record` polls the
// virtual meter (both separate processes, on a private port map) once a second and writes a
// record every second, for 60 s of wall time (or the seconds given as the first argument).
// Prints the recorder's CPU time as a share of one core (target: below 0.1%; the window's
// share is printed by bench_poll_cpu), then the same share for 10 s after the meter went
// away, while the recorder waits for it.
#include "benchsupport.h"

#include "platform/delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Com = 8;

void Report(const char* what, double wall, double cpu, const char* target) {
    std::printf("%s for %.1f s: CPU %.3f s = %.3f%% of one core%s\n", what, wall, cpu, 100.0 * cpu / wall,
                target);
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(5.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 60.0;

    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QProcess meter;
    // a steady reading: the demo's change to voltage would end the recording
    if (!StartVirtualMeter(meter, runtime.path(), Com,
                           {QStringLiteral("--reading"), QStringLiteral("20123405000006")}))
        return 1;

    const QString file = runtime.path() + QStringLiteral("/bench.pwq");
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(dir + QStringLiteral("/radozodi-panel"),
                   {QStringLiteral("--headless"), QStringLiteral("record"),
                    QStringLiteral("--com=%1").arg(Com), QStringLiteral("--interval=1"), file});
    if (!recorder.waitForStarted(5000)) {
        std::fprintf(stderr, "radozodi-panel did not start\n");
        return 1;
    }
    const qint64 pid = recorder.processId();
    Delay(3); // start-up and the first records

    // Measured in 10-s windows as well: other work on a shared machine (compilers next door)
    // makes single windows cost more, the median shows the recorder's own share.
    const double cpuStart = CpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    std::vector<double> windows;
    double windowStart = cpuStart;
    while (wall.elapsed() < seconds * 1000.0) {
        Delay(std::min(10.0, seconds - wall.elapsed() / 1000.0));
        const double now = CpuSeconds(pid);
        if (now < 0 || cpuStart < 0) {
            std::fprintf(stderr, "the recorder ended early\n");
            return 1;
        }
        windows.push_back(now - windowStart);
        windowStart = now;
    }
    const double cpu = windowStart - cpuStart;
    const double wallSeconds = wall.elapsed() / 1000.0;
    Report("headless recording", wallSeconds, cpu, " (target < 0.1%)");
    std::sort(windows.begin(), windows.end());
    std::printf("  per 10 s: lowest %.3f%%, median %.3f%%, highest %.3f%% of one core\n",
                100.0 * windows.front() / 10.0, 100.0 * windows[windows.size() / 2] / 10.0,
                100.0 * windows.back() / 10.0);

    // The meter goes away: the recorder waits for it, pinging every 0.2 s.
    meter.terminate();
    meter.waitForFinished(3000);
    Delay(2);
    const double awayStart = CpuSeconds(pid);
    wall.restart();
    Delay(std::min(10.0, seconds));
    const double awayCpu = CpuSeconds(pid) - awayStart;
    Report("meter gone", wall.elapsed() / 1000.0, awayCpu, "");

    ::kill(static_cast<pid_t>(pid), SIGINT);
    recorder.waitForFinished(5000);
    QFile records(file);
    const qsizetype lines = records.open(QIODevice::ReadOnly) ? records.readAll().count("\r\n") : 0;
    std::printf("%lld lines recorded, exit status %d\n", static_cast<long long>(lines), recorder.exitCode());
    return recorder.exitCode() == 0 && cpu >= 0 ? 0 : 1;
}
