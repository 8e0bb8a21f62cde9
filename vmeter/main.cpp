// radozodi-vmeter: a virtual meter on a pseudo-terminal, registered as comN in the port map,
// serving until Ctrl+C (or SIGTERM), when it removes its link and closes the line.
#include "vmeter/demodata.h"
#include "vmeter/options.h"
#include "vmeter/ptymeter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe between the signal handler and the event loop: onSignal writes to end 1 and the
// QSocketNotifier in main watches end 0. Both stay -1 until installSignalHandlers() creates the
// pipe.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up and quits.
void onSignal(int)
{
    const char b = 1;
    // The result is ignored on purpose: with a non-blocking pipe a failed write means the pipe is
    // full, so a wake-up byte is already waiting.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

bool installSignalHandlers()
{
    // O_NONBLOCK keeps the handler's write from ever blocking, and O_CLOEXEC keeps the pipe out of
    // any child process.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    // Both signals must be installed; if SIGTERM fails after SIGINT succeeded, main still gives
    // up.
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

// Prints the message with the program's prefix to stderr and returns 2, which main passes on as
// its exit status.
int fail(const QString& message)
{
    std::fprintf(stderr, "radozodi-vmeter: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before the parser processes it and before any socket
    // notifier is created.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("radozodi-vmeter"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "A virtual clamp meter for Radozodi Panel. It creates a pseudo-terminal, registers it\n"
            "as comN in the port-map folder and answers the meter's commands on it until it is\n"
            "stopped with Ctrl+C (or SIGTERM); then it removes the comN link and closes the line,\n"
            "which the program sees as a pulled cable.\n"
            "Port-map folder: $XDG_RUNTIME_DIR/radozodi/ports/, or /tmp/radozodi-<uid>/ports/\n"
            "when XDG_RUNTIME_DIR is not set. A comN link there wins over the system's ports.\n"
            "Without --reading it plays a demo: AC current of about 12.3 A at 50.0 Hz, now\n"
            "and then HOLD and a spell of 230 V mains voltage.\n"
            "Faults for --fault:\n%1")
            .arg(vmeter::FaultHelp()));
    parser.addHelpOption();
    const QCommandLineOption comOpt(QStringLiteral("com"),
                                    QStringLiteral("COM number to register, 1..16 (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption paceOpt(QStringLiteral("pace"),
                                     QStringLiteral("Send answers at the real 9600-baud rate, "
                                                    "about 1.04 ms a byte."));
    const QCommandLineOption faultOpt(
        QStringLiteral("fault"),
        QStringLiteral("Misbehave: NAME for good, or NAME:COUNT for the next COUNT answers "
                       "it concerns. Names are listed above."),
        QStringLiteral("NAME[:COUNT]"));
    const QCommandLineOption delayOpt(
        QStringLiteral("fault-delay"),
        QStringLiteral("How late the late-ack acknowledgement and the second half of a "
                       "split-clock reply come, in milliseconds (default 300)."),
        QStringLiteral("MS"), QStringLiteral("300"));
    const QCommandLineOption readingOpt(
        QStringLiteral("reading"),
        QStringLiteral("Answer every poll with this fixed reading instead of the demo: 7 bytes "
                       "in hex (function, value 1 hi lo, value 2 hi lo, status, scale), e.g. "
                       "20123405000006 for 12.34 A at 50.0 Hz."),
        QStringLiteral("HEX14"));
    const QCommandLineOption loggerOpt(
        QStringLiteral("logger"),
        QStringLiteral("Logger memory: demo (four data sets), empty or full (default demo)."),
        QStringLiteral("demo|empty|full"), QStringLiteral("demo"));
    const QCommandLineOption loggingOpt(QStringLiteral("logging"),
                                        QStringLiteral("The meter logs itself: RECORD is shown "
                                                       "and a record is added every sampling "
                                                       "time (parameter 243)."));
    parser.addOptions({comOpt, paceOpt, faultOpt, delayOpt, readingOpt, loggerOpt, loggingOpt});
    // Handles --help and unknown options itself, ending the process there.
    parser.process(app);

    bool ok = false;
    // toInt fails on anything that is not a number, and the range check rejects the rest: "0" and
    // "17" both end in fail().
    const int com = parser.value(comOpt).toInt(&ok);
    if (!ok || com < 1 || com > 16)
        return fail(QStringLiteral("--com takes a number from 1 to 16"));

    vmeter::PtyMeter meter;
    vmeter::Engine& engine = meter.engine();
    // The demo script is set first, so a later --reading replaces it, because setReading() cancels
    // a script.
    engine.setDemoScript();
    if (parser.isSet(readingOpt)) {
        const auto reading = vmeter::ParseReading(parser.value(readingOpt));
        if (!reading)
            return fail(QStringLiteral("--reading takes 14 hex digits"));
        engine.setReading(*reading);
    }
    if (parser.isSet(faultOpt)) {
        const auto f = vmeter::ParseFault(parser.value(faultOpt));
        if (!f)
            return fail(QStringLiteral("unknown fault \"%1\"; known: %2")
                            .arg(parser.value(faultOpt),
                                 vmeter::FaultNames().join(QStringLiteral(", "))));
        // Without ":COUNT" the count stays -1, so the fault lasts until it is switched off.
        engine.setFault(f->fault, f->count);
    }
    // The default "300" passes this check. A value outside 0..60000 is rejected before the engine
    // ever sees it.
    const qint64 delayMs = parser.value(delayOpt).toLongLong(&ok);
    if (!ok || delayMs < 0 || delayMs > 60000)
        return fail(QStringLiteral("--fault-delay takes milliseconds from 0 to 60000"));
    engine.setFaultDelay(delayMs);
    const QString logger = parser.value(loggerOpt);
    // The data sets start two days before today at 09:00. "empty" calls setDataSets() with nothing
    // at all.
    const QDateTime dayStart(QDate::currentDate().addDays(-2), QTime(9, 0, 0));
    if (logger == QLatin1String("demo"))
        engine.setDataSets(vmeter::DemoDataSets(dayStart));
    else if (logger == QLatin1String("full"))
        engine.setDataSets(vmeter::FullDataSets(dayStart));
    else if (logger != QLatin1String("empty"))
        return fail(QStringLiteral("--logger takes demo, empty or full"));

    // Every option check comes before this point, so a bad option never leaves handlers or a pty
    // behind.
    if (!installSignalHandlers())
        return fail(QStringLiteral("cannot install the signal handlers"));
    // The pipe byte is never read back. Only the first activation matters, because it quits the
    // event loop.
    QSocketNotifier stopper(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopper, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // On failure start() has already cleaned up after itself, and error() holds the reason.
    if (!meter.start(com, parser.isSet(paceOpt)))
        return fail(meter.error());
    // meter.nowMs() is the same time base that feed() gets, so the first logger record falls due
    // one sampling time after this call.
    if (parser.isSet(loggingOpt))
        engine.setLogging(true, meter.nowMs());

    std::printf("Virtual meter on %s, registered as COM%d: %s\n", qPrintable(meter.devicePath()),
                com, qPrintable(meter.linkPath()));
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);

    // exec() returns once a signal has quit the loop. stop() then removes the comN link and closes
    // the pty.
    const int rc = app.exec();
    meter.stop();
    std::printf("Stopped; COM%d link removed.\n", com);
    return rc;
}
