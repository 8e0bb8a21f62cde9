// A full logger memory (32512 bytes) downloaded from the virtual meter at the real 9600-baud
// pace, run as a separate process on a private port map. Prints the transfer's time (from "U"
// to the last byte) against the wire time of the bytes (target: a ratio of at most 1.01; the
// fixed 3 s pause after the transfer is not counted), and this process's CPU time as a share
// of one core while the download runs (target: below 3%).
#include "benchsupport.h"

#include "core/appstate.h"
#include "app/program.h"
#include "logger/logger.h"
#include "logger/memory.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class SilentDialogs : public QtDialogs {
public:
    Answer message(QWidget*, const QString& text, const QString&, Icon, bool, const QString& detail) override
    {
        std::fprintf(stderr, "message: %s (%s)\n", qPrintable(text), qPrintable(detail));
        ++messages;
        return Answer::Ok;
    }
    int messages = 0;
};

constexpr int Com = 9;
constexpr int Bytes = 32512;

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);

    QProcess meter;
    if (!StartVirtualMeter(meter, runtime.path(), Com,
                           {QStringLiteral("--pace"), QStringLiteral("--logger"), QStringLiteral("full")}))
        return 1;

    SilentDialogs dialogs;
    Clock clock;
    AppState state;
    state.ComPort = Com;
    Program program(state, dialogs, clock);
    Panel& panel = program.panel();
    panel.setQuitOnClose(false);
    panel.show();
    if (!panel.Form_Load())
        return 1;
    Delay(1.0); // a few live readings first

    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    panel.CmdMemory_Click();
    const double wallSeconds = wall.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuStart;

    const Memory* memory = program.logger().memory();
    const qint64 transferMs = program.logger().lastTransferMs();
    const int sets = memory ? memory->setRowCount() : 0;
    if (dialogs.messages || transferMs < 0 || sets != 1 || state.LoggerImage.size() != Bytes + 7) {
        std::fprintf(stderr, "the download failed: %d sets, %lld image bytes\n", sets,
                     static_cast<long long>(state.LoggerImage.size()));
        return 1;
    }
    const double wireSeconds = Bytes * 10.0 / 9600.0;
    std::printf("full logger download, %d bytes at 9600 baud: transfer %.2f s, wire time %.2f s, ratio %.4f "
                "(target <= 1.01); whole command %.2f s with the fixed 3 s pause\n",
                Bytes, transferMs / 1000.0, wireSeconds, transferMs / 1000.0 / wireSeconds, wallSeconds);
    std::printf("CPU during the download: %.3f s = %.2f%% of one core (target < 3%%)\n", cpu,
                100.0 * cpu / wallSeconds);

    panel.close();
    meter.terminate();
    meter.waitForFinished(3000);
    return 0;
}
