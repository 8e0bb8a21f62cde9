/*
 * Runs one command-line task against the meter. StartMeter opens the line and reads one live
 * frame, and the task stops if that frame shows RECORD. An Rs232 on the same port and AppState
 * then serves the chosen task. The ID code and sampling time are handled here: each is optionally
 * written, then read back and printed, and a written value the meter did not keep ends in Failure.
 * The logger read-out and the clock go on through a MeterSession that borrows the link, state,
 * exchange and console, and tasks that need no meter end with ExitCode::Usage.
 */
#include "headless/meterparameters.h"

#include "core/appstate.h"
#include "headless/meterlink.h"
#include "headless/metertasks.h"
#include "serial/commands.h"
#include "serial/confirmedwrite.h"
#include "serial/rs232.h"

#include <utility>

namespace {

// How long a written ID code is read back before it counts as not kept.
constexpr qint64 AgreementBoundMs = 5000;

// The stop text is fixed for Closing, and every other result shows the exchange's own message, so
// both cases give ExitCode::Failure.
ExitCode Failed(const Console& console, Rs232::Result result, const Rs232& rs232) {
    if (result == Rs232::Result::Closing)
        console.err(QStringLiteral("stopped before the meter had answered"));
    else
        console.err(rs232.message());
    return ExitCode::Failure;
}

} // namespace

MeterParameters::MeterParameters(const CommandLine& line, Clock& clock, Console console)
    : line_(line), clock_(clock), console_(std::move(console)) {}

ExitCode MeterParameters::run() {
    MeterLink link(line_.comPort);
    AppState state;
    state.ComPort = line_.comPort;
    // The live reading first: it says whether a meter is there and whether it is logging.
    if (const std::optional<ExitCode> end = StartMeter(link, state.CurrentReading, bound_, console_)) {
        // StartMeter gives Ok only for a stop before the first frame, saying nothing; for a
        // parameter task that is still a failure, so it is said here.
        if (*end != ExitCode::Ok)
            return *end;
        console_.err(QStringLiteral("stopped before the meter had answered"));
        return ExitCode::Failure;
    }
    // Record comes from the frame StartMeter just decoded into state, so no exchange has been sent
    // to a logging meter before this check.
    if (state.CurrentReading.Record) {
        console_.err(
            QStringLiteral("the meter is logging (RECORD is shown): its logger, clock and parameters "
                           "are left alone until it stops"));
        return ExitCode::MeterBusy;
    }

    // The exchanges leave their answer in state.MeterReply, which the ID code branch prints after
    // both the confirmed write and the plain read.
    Rs232 rs232(link.port(), state);
    rs232.setAnswerBound(bound_);
    switch (line_.task) {
    case Task::IdCode: {
        if (line_.value) {
            // WriteConfirmed sets kept; Ok with kept false means the meter answered but did not
            // read back the written code within AgreementBoundMs.
            bool kept = false;
            const Rs232::Result r =
                WriteConfirmed(rs232, state, AddrIdCode, *line_.value, AgreementBoundMs, &kept);
            if (r != Rs232::Result::Ok)
                return Failed(console_, r, rs232);
            if (!kept) {
                console_.err(QStringLiteral("the meter did not keep the ID code %1; it reads %2")
                                 .arg(*line_.value)
                                 .arg(state.MeterReply));
                return ExitCode::Failure;
            }
        } else {
            const Rs232::Result r = rs232.ReadExchange(AddrIdCode);
            if (r != Rs232::Result::Ok)
                return Failed(console_, r, rs232);
        }
        console_.out(QString::number(state.MeterReply));
        return ExitCode::Ok;
    }
    case Task::SamplingTime: {
        if (line_.value) {
            const Rs232::Result r = rs232.WriteExchange(AddrSamplingTime, *line_.value);
            if (r != Rs232::Result::Ok)
                return Failed(console_, r, rs232);
        }
        // The status reply's fourth byte is the logger's sampling time.
        QByteArray status;
        const Rs232::Result r = rs232.StatusQuery(status);
        if (r != Rs232::Result::Ok)
            return Failed(console_, r, rs232);
        // The byte is read as unsigned, so a sampling time from 128 to 255 prints as such and not
        // as a negative number.
        const int seconds = static_cast<std::uint8_t>(status.at(3));
        // Only a written value is compared: writing 60 while the meter reports 30 ends in Failure,
        // while a plain read prints whatever comes.
        if (line_.value && seconds != *line_.value) {
            console_.err(QStringLiteral("the meter did not keep the sampling time %1 s; it reports %2 s")
                             .arg(*line_.value)
                             .arg(seconds));
            return ExitCode::Failure;
        }
        console_.out(QString::number(seconds));
        return ExitCode::Ok;
    }
    case Task::Logger:
    case Task::Clock: {
        // The session holds references to run()'s locals, so it lives only for this call.
        MeterSession session{link, state, rs232, console_, line_, clock_, bound_};
        return line_.task == Task::Logger ? ReadOutLogger(session) : ReadOrSetClock(session);
    }
    case Task::Record:
    case Task::Stats:
    case Task::Export:
    case Task::Serve:
    case Task::Help:
    case Task::Version:
        break;
    }
    return ExitCode::Usage;
}
