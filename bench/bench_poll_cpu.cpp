// CPU cost of the live poll: the program's main window (offscreen, sample tick included)
// polls the virtual meter, run as a separate process on a private port map, for 30 s of wall
// time (or the seconds given as the first argument). Prints this process's CPU time as a
// share of one core (target: below 1%) and the number of frames decoded; then the same share
// for 10 s after the meter went away.
#include "app/appstate.h"
#include "app/program.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Dialogs that never block: the benchmark has nobody to answer them.
class SilentDialogs : public QtDialogs {
public:
    Answer message(QWidget*, const QString& text, const QString&, Icon, bool, const QString& detail) override
    {
        std::fprintf(stderr, "message: %s (%s)\n", qPrintable(text), qPrintable(detail));
        return Answer::Ok;
    }
};

constexpr int Com = 7;

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 30.0;

    const QString vmeterPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-vmeter");
    if (!QFileInfo::exists(vmeterPath)) {
        std::fprintf(stderr, "virtual meter not found at %s\n", qPrintable(vmeterPath));
        return 1;
    }
    QProcess meter;
    meter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    meter.start(vmeterPath, {QStringLiteral("--com"), QString::number(Com)});
    const QString link = runtime.path() + QStringLiteral("/radozodi/ports/com%1").arg(Com);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(link) && waited.elapsed() < 5000)
        Delay(0.05);
    if (!QFileInfo::exists(link)) {
        std::fprintf(stderr, "the virtual meter did not register COM%d\n", Com);
        return 1;
    }

    SilentDialogs dialogs;
    Clock clock;
    AppState state;
    state.ComPort = Com;
    Program program(state, dialogs, clock); // the main window with its sample tick
    Panel& panel = program.panel();
    panel.setQuitOnClose(false);
    panel.show();
    if (!panel.Form_Load())
        return 1;

    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Delay(seconds);
    const double cpu = CpuSeconds() - cpuStart;
    const double wallSeconds = wall.elapsed() / 1000.0;

    std::printf("poll for %.1f s: CPU %.3f s = %.2f%% of one core (target < 1%%), %lld frames decoded\n",
                wallSeconds, cpu, 100.0 * cpu / wallSeconds, static_cast<long long>(panel.framesDecoded()));

    // The meter goes away: the panel waits for it with "No COM" and looks for its port again.
    meter.terminate();
    meter.waitForFinished(3000);
    const double awaySeconds = std::min(10.0, seconds);
    const double awayStart = CpuSeconds();
    wall.restart();
    Delay(awaySeconds);
    const double awayCpu = CpuSeconds() - awayStart;
    const double awayWall = wall.elapsed() / 1000.0;
    std::printf("meter gone for %.1f s: CPU %.3f s = %.2f%% of one core\n", awayWall, awayCpu,
                100.0 * awayCpu / awayWall);

    panel.close();
    return 0;
}
