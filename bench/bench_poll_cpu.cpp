// CPU cost of the program left running: the program's main window (offscreen, sample tick
// included) against the virtual meter, run as a separate process on a private port map.
// Three spells, each measured as this whole process's CPU time over its wall time:
//   polling  the meter answers: 30 s (or the seconds given as the first argument);
//   silent   the meter is there but answers nothing ("No COM"): as long as polling;
//   gone     the meter's device has disappeared: 10 s.
// Targets: polling below 0.3% of one core, silent below 0.2%, judged on the whole spell.
// The quietest 10-second window of each spell is shown beside it; BENCH_WINDOWS=1 prints
// every window.
#include "benchsupport.h"

#include "core/appstate.h"
#include "app/program.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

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

// Runs fn after ms milliseconds of the event loop: the steps of the run are chained this way,
// so that nothing but the program's own timers runs during a spell.
void after(int ms, std::function<void()> fn) { QTimer::singleShot(ms, Qt::PreciseTimer, std::move(fn)); }

// Calls then() once the virtual meter has registered its COM number (or says it did not).
void whenRegistered(const QString& link, std::function<void()> then, int triesLeft = 100)
{
    if (QFileInfo::exists(link)) {
        then();
        return;
    }
    if (triesLeft == 0) {
        std::fprintf(stderr, "the virtual meter did not register COM%d\n", Com);
        QCoreApplication::exit(1);
        return;
    }
    after(50, [=] { whenRegistered(link, then, triesLeft - 1); });
}

void startMeter(QProcess& meter, const QString& program, const QString& link, const QStringList& extra)
{
    QFile::remove(link);
    meter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    meter.start(program, QStringList{QStringLiteral("--com"), QString::number(Com)} + extra);
}

void stopMeter(QProcess& meter)
{
    meter.terminate();
    meter.waitForFinished(3000);
}

struct Spell {
    double cpu = 0;
    double wall = 0;
    double quietestPercent = 0; // the lowest share of the spell's 10-second windows
};

// Measures the next `seconds` of the event loop, then hands the spell to done(). The share of
// each 10-second window is kept too: this machine's other work (builds, tests) makes the
// cost of a wake-up vary several times over, and the quietest window shows the program's own.
void measure(double seconds, std::function<void(const Spell&)> done)
{
    struct Run {
        QElapsedTimer wall;
        double cpuStart = 0, windowCpu = 0, windowWall = 0, quietest = -1;
        QTimer windows;
    };
    auto run = std::make_shared<Run>();
    run->cpuStart = run->windowCpu = CpuSeconds();
    run->wall.start();
    run->windows.setTimerType(Qt::PreciseTimer);
    QObject::connect(&run->windows, &QTimer::timeout, [r = run.get()] {
        const double cpu = CpuSeconds(), wall = r->wall.elapsed() / 1000.0;
        const double percent = 100.0 * (cpu - r->windowCpu) / (wall - r->windowWall);
        if (qEnvironmentVariableIsSet("BENCH_WINDOWS"))
            std::printf("  window: %.3f%%\n", percent);
        if (r->quietest < 0 || percent < r->quietest)
            r->quietest = percent;
        r->windowCpu = cpu;
        r->windowWall = wall;
    });
    run->windows.start(10000);
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [run, done] {
        run->windows.stop();
        const double wall = run->wall.elapsed() / 1000.0, cpu = CpuSeconds() - run->cpuStart;
        const double whole = 100.0 * cpu / wall;
        done({cpu, wall, run->quietest < 0 ? whole : std::min(run->quietest, whole)});
    });
}

// Prints one spell; false when it misses its target (0: none).
bool report(const char* what, const Spell& spell, double targetPercent)
{
    const double percent = 100.0 * spell.cpu / spell.wall;
    std::printf("%-8s %6.1f s: CPU %.3f s = %.3f%% of one core (quietest 10 s: %.3f%%)", what, spell.wall, spell.cpu,
                percent, spell.quietestPercent);
    if (targetPercent <= 0) {
        std::printf("\n");
        return true;
    }
    const bool met = percent < targetPercent;
    std::printf(" target < %.1f%%: %s\n", targetPercent, met ? "met" : "MISSED");
    return met;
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
    QProcess meter, silentMeter;
    SilentDialogs dialogs;
    Clock clock;
    AppState state;
    state.ComPort = Com;
    Program program(state, dialogs, clock); // the main window with its sample tick
    Panel& panel = program.panel();
    panel.setQuitOnClose(false);
    bool met = true;
    qint64 framesBefore = 0;

    // The run, step by step: polling, then the same COM number leading to a meter that answers
    // nothing, then to no device at all.
    std::function<void()> gone = [&] {
        stopMeter(silentMeter);
        after(1000, [&] {
            measure(std::min(10.0, seconds), [&](const Spell& spell) {
                report("gone", spell, 0);
                panel.close(); // wakes the waiting tick: the run unwinds and ends
                after(0, [] { QCoreApplication::exit(0); });
            });
        });
    };
    std::function<void()> silent = [&] {
        stopMeter(meter);
        startMeter(silentMeter, vmeterPath, link, {QStringLiteral("--fault"), QStringLiteral("silent")});
        whenRegistered(link, [&] {
            after(3000, [&] { // the panel gives up on the polls and waits with "No COM"
                measure(seconds, [&](const Spell& spell) {
                    met &= report("silent", spell, 0.2);
                    gone();
                });
            });
        });
    };
    startMeter(meter, vmeterPath, link, {});
    whenRegistered(link, [&] {
        panel.show();
        if (!panel.Form_Load()) {
            QCoreApplication::exit(1);
            return;
        }
        framesBefore = panel.framesDecoded();
        measure(seconds, [&](const Spell& spell) {
            met &= report("polling", spell, 0.3);
            const qint64 frames = panel.framesDecoded() - framesBefore;
            std::printf("         %lld frames decoded (%.1f a second)\n", static_cast<long long>(frames),
                        frames / spell.wall);
            silent();
        });
    });

    const int exitCode = app.exec();
    stopMeter(meter);
    stopMeter(silentMeter);
    if (exitCode == 0)
        std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return exitCode;
}
