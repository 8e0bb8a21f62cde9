#include "headless/headless.h"

#include "headless/analysistasks.h"
#include "headless/commandline.h"
#include "headless/console.h"
#include "headless/headlessrecording.h"
#include "headless/headlessserve.h"
#include "headless/meterparameters.h"
#include "platform/clock.h"
#include "platform/delay.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up.
void OnSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

bool InstallSignalHandlers() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // A file that reaches the size limit (ulimit -f) is a full disk to the recording: the
    // write fails and the file keeps its complete lines, rather than the process being killed.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0 &&
           ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

bool WantsCommandLine(int argc, char** argv) {
    return WantsCommandLine(Arguments(argc, argv));
}

int RunCommandLine(int argc, char** argv) {
    const QStringList args = Arguments(argc, argv); // before Qt takes its own options out
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("radozodi-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RADOZODI_VERSION));
    const Console console = Console::standard();

    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.line) {
        console.err(parsed.error);
        console.err(QStringLiteral("see radozodi-panel --help"));
        return static_cast<int>(ExitCode::Usage);
    }
    const CommandLine& line = *parsed.line;
    if (line.task == Task::Help) {
        console.out(HelpText().chopped(1));
        return 0;
    }
    if (line.task == Task::Version) {
        console.out(QStringLiteral("radozodi-panel %1").arg(QCoreApplication::applicationVersion()));
        return 0;
    }

    // The file tasks need no meter, no clock and no signal handling: they end by themselves.
    if (line.task == Task::Stats)
        return static_cast<int>(RunStats(line, console));
    if (line.task == Task::Export)
        return static_cast<int>(RunExport(line, console));

    if (!InstallSignalHandlers()) {
        console.err(QStringLiteral("cannot install the signal handlers"));
        return static_cast<int>(ExitCode::Failure);
    }
    QSocketNotifier stopper(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopper, &QSocketNotifier::activated, [] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        BeginShutdown(); // every Delay returns at once; the task winds up
    });

    Clock clock;
    ExitCode code;
    if (line.task == Task::Record)
        code = HeadlessRecording(line, clock, console).run();
    else if (line.task == Task::Serve)
        code = HeadlessServe(line, clock, console).run();
    else
        code = MeterParameters(line, clock, console).run();
    return static_cast<int>(code);
}
