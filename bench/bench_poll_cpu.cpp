// CPU cost of the program left running: the program's main window (offscreen, sample tick
// included) against the virtual meter, run as a separate process on a private port map.
// Three spells, each measured as this whole process's CPU time over its wall time:
//   polling  the meter answers: 30 s (or the seconds given as the first argument);
//   silent   the meter is there but answers nothing ("No COM"): as long as polling;
//   gone     the meter's device has disappeared: 10 s.
// Targets: polling below 0.3% of one core, silent below 0.2%.
#include "app/appstate.h"
#include "app/program.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QFile>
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

bool startMeter(QProcess& meter, const QString& program, const QString& link, const QStringList& extra)
{
    QFile::remove(link);
    meter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    meter.start(program, QStringList{QStringLiteral("--com"), QString::number(Com)} + extra);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(link) && waited.elapsed() < 5000)
        Delay(0.05);
    if (!QFileInfo::exists(link)) {
        std::fprintf(stderr, "the virtual meter did not register COM%d\n", Com);
        return false;
    }
    return true;
}

void stopMeter(QProcess& meter)
{
    meter.terminate();
    meter.waitForFinished(3000);
}

struct Spell {
    double cpu = 0;
    double wall = 0;
};

Spell measure(double seconds)
{
    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Delay(seconds);
    return {CpuSeconds() - cpuStart, wall.elapsed() / 1000.0};
}

// Prints one spell; false when it misses its target (0: none).
bool report(const char* what, const Spell& spell, double targetPercent)
{
    const double percent = 100.0 * spell.cpu / spell.wall;
    if (targetPercent > 0) {
        const bool met = percent < targetPercent;
        std::printf("%-8s %6.1f s: CPU %.3f s = %.3f%% of one core (target < %.1f%%: %s)\n", what, spell.wall,
                    spell.cpu, percent, targetPercent, met ? "met" : "MISSED");
        return met;
    }
    std::printf("%-8s %6.1f s: CPU %.3f s = %.3f%% of one core\n", what, spell.wall, spell.cpu, percent);
    return true;
}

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
    const QString link = runtime.path() + QStringLiteral("/radozodi/ports/com%1").arg(Com);
    QProcess meter;
    if (!startMeter(meter, vmeterPath, link, {}))
        return 1;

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

    bool met = true;
    const qint64 framesBefore = panel.framesDecoded();
    const Spell poll = measure(seconds);
    met &= report("polling", poll, 0.3);
    std::printf("         %lld frames decoded (%.1f a second)\n",
                static_cast<long long>(panel.framesDecoded() - framesBefore),
                (panel.framesDecoded() - framesBefore) / poll.wall);

    // The same COM number now leads to a meter that answers nothing.
    stopMeter(meter);
    QProcess silentMeter;
    if (!startMeter(silentMeter, vmeterPath, link, {QStringLiteral("--fault"), QStringLiteral("silent")}))
        return 1;
    Delay(3); // the panel gives up on the polls and waits with "No COM"
    const Spell silent = measure(seconds);
    met &= report("silent", silent, 0.2);

    // No device at all: the COM number leads nowhere until one comes back.
    stopMeter(silentMeter);
    Delay(1);
    report("gone", measure(std::min(10.0, seconds)), 0);

    panel.close();
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return 0;
}
