/*
 * Runs one recording without windows. It starts the optional sharing, waits for the meter's first
 * reading, then starts the Recorder, whose save dialog is answered with --path. After that it
 * polls the meter and calls the recorder's tick on a one-second grid until a stop request, a
 * --records or --duration limit, a change of function or a file error. The ConsoleDialogs error
 * count, read before and after each recorder call, tells a file error from a normal end.
 */
#include "headless/headlessrecording.h"

#include "core/appstate.h"
#include "headless/consoledialogs.h"
#include "headless/headlessserve.h"
#include "headless/meterlink.h"
#include "platform/delay.h"
#include "recording/recorder.h"
#include "sharing/sharing.h"

#include <QElapsedTimer>

#include <memory>
#include <utility>

namespace {
constexpr qint64 TickMs = 1000; // the sample tick, as the main window's Timer2

// Joins the one or two units of a reading: "X" and "" give "X", "X" and "Y" give "X, Y".
QString Units(const QString& unit1, const QString& unit2) {
    return unit2.isEmpty() ? unit1 : unit1 + QStringLiteral(", ") + unit2;
}
} // namespace

HeadlessRecording::HeadlessRecording(const CommandLine& line, Clock& clock, Console console)
    : line_(line), clock_(clock), console_(std::move(console)) {}

ExitCode HeadlessRecording::run() {
    MeterLink link(line_.comPort);
    AppState state;
    state.ComPort = line_.comPort;
    state.SampleInterval = line_.interval;
    // The sharing starts first, so that a taken address or an unreadable token ends the run
    // before anything is written. It only reads what the recording does.
    std::unique_ptr<Sharing> sharing;
    if (line_.sharing.any()) {
        sharing = std::make_unique<Sharing>(clock_, line_.comPort);
        QString error;
        if (!sharing->start(line_.sharing, &error)) {
            console_.err(error);
            return ExitCode::Sharing;
        }
        // The lambda holds state by reference; sharing is declared after state and so destroyed
        // first, which keeps the reference valid for every call.
        sharing->hub().setRecordingSource([&state] { return std::pair{state.Recording, state.RecCount}; });
    }
    if (const std::optional<ExitCode> end = StartMeter(link, state.CurrentReading, firstBound_, console_))
        return *end; // a stop before the first reading ends the run quietly
    if (sharing)
        AnnounceSharing(console_, line_.comPort, sharing->url(), line_.sharing, sharing->meterName());

    ConsoleDialogs dialogs(console_);
    // The recorder's save dialog gets --path, and an existing file is refused unless --overwrite
    // was given.
    dialogs.setSaveAnswer(line_.path, line_.overwrite);
    RecorderControls controls;
    controls.displayTexts = [&state] {
        return std::pair{state.CurrentReading.Value1, state.CurrentReading.Value2};
    };
    Recorder recorder(state, clock_, dialogs, controls);
    recorder.startFromButton();
    if (!state.Recording)
        return ExitCode::File; // the dialogs have said why
    console_.err(QStringLiteral("recording COM%1 (%2) into %3 every %4 s; Ctrl+C stops")
                     .arg(line_.comPort)
                     .arg(Units(state.RecUnit1, state.RecUnit2), state.RecFileName)
                     .arg(line_.interval));

    QElapsedTimer running;
    running.start();
    // The elapsed milliseconds at which the next sample is due.
    qint64 nextTick = 0;
    qint64 written = 0;
    ExitCode result = ExitCode::Ok;
    for (;;) {
        const MeterLink::Poll p = link.poll(state.CurrentReading);
        if (p == MeterLink::Poll::Closing)
            break;
        // Any poll result other than a frame or closing is treated as a lost meter.
        if (p != MeterLink::Poll::Frame) {
            if (sharing)
                sharing->hub().linkLost(link.polls(), link.failedPolls());
            console_.err(
                QStringLiteral("COM%1: the meter does not answer; waiting for it").arg(line_.comPort));
            if (!link.waitForMeter())
                break;
            console_.err(
                QStringLiteral("COM%1: the meter answers again; the recording goes on").arg(line_.comPort));
            // The tick schedule restarts from now, so the time spent waiting is not made up by a
            // burst of samples.
            nextTick = running.elapsed();
            continue;
        }

        // A critical message that appears during the tick means the recorder could not write.
        const int errorsBefore = dialogs.errors();
        recorder.Timer2_Timer();
        if (sharing)
            sharing->hub().readingTaken(state.CurrentReading, link.polls(), link.failedPolls());
        if (!state.Recording) {
            if (dialogs.errors() > errorsBefore)
                return ExitCode::File; // the file could not be written: the recorder has said so
            console_.err(
                QStringLiteral("the meter's function changed to %1: the recording has ended after %2 "
                               "records")
                    .arg(Units(state.CurrentReading.Unit1, state.CurrentReading.Unit2))
                    .arg(written + 1));
            return ExitCode::Ok;
        }
        // written keeps the count after the last successful tick, for the messages at the end.
        written = state.RecCount;
        // With --records 10 the loop stops once RecCount reaches 10; 0 sets no limit.
        if (line_.records > 0 && written >= line_.records)
            break;
        // --duration is in seconds and elapsed() in milliseconds: --duration 60 stops at the first
        // tick at or after 60000 ms.
        if (line_.duration > 0 && running.elapsed() >= line_.duration * 1000)
            break;

        // Ticks fall on a fixed 1000 ms grid: if the work ends at 1200 ms and nextTick is 2000,
        // the wait is 800 ms; if it ends at 2300, the wait is negative and the grid restarts from
        // 2300.
        nextTick += TickMs;
        const qint64 wait = nextTick - running.elapsed();
        if (wait < 0)
            nextTick = running.elapsed(); // a late tick does not make later ones bunch up
        else if (Delay(wait / 1000.0) == DelayResult::Closing)
            break;
    }

    // Kept for the final message, taken before the recorder is stopped.
    const QString file = state.RecFileName;
    // A failure while closing the file turns an otherwise normal end into a file error.
    const int errorsBefore = dialogs.errors();
    recorder.StopRecording();
    if (dialogs.errors() > errorsBefore)
        result = ExitCode::File;
    console_.err(QStringLiteral("the recording has ended after %1 records in %2").arg(written).arg(file));
    return result;
}
