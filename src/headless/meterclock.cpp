// Bytes handled here:
//   "C" -> the meter's clock, 6 BCD bytes yy mm dd hh nn ss (asked again every 0.2 s until
//          exactly 6 bytes come)
//   "D" -> Ack (0xBB alone), then the PC sends its own 6 clock bytes (asked again until the
//          meter acknowledges alone)
// Both for at most the answer bound.
#include "app/appstate.h"
#include "headless/meterlink.h"
#include "headless/metertasks.h"
#include "logger/clockbytes.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "serial/commands.h"

#include <QElapsedTimer>

namespace {

constexpr double AfterCommand = 0.2;

enum class Asked { Ok, NoAnswer, Closing, LineDown };

// Sends command every 0.2 s until the reply is exactly `size` bytes (and, for ackOnly, the
// acknowledgement), for at most the bound.
Asked Ask(MeterSession& s, char command, int size, bool ackOnly, QByteArray& reply) {
    SerialPort& port = s.link.port();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        port.readAll();
        if (!port.write(QByteArray(1, command)))
            return Asked::LineDown;
        if (Delay(AfterCommand) == DelayResult::Closing)
            return Asked::Closing;
        reply = port.readAll();
        if (!port.isOpen())
            return Asked::LineDown;
        if (reply.size() == size && (!ackOnly || static_cast<std::uint8_t>(reply.at(0)) == Ack))
            return Asked::Ok;
        if (waited.elapsed() >= static_cast<qint64>(s.bound * 1000.0))
            return Asked::NoAnswer;
    }
}

ExitCode Failed(MeterSession& s, Asked a, const QString& what) {
    if (a == Asked::Closing)
        s.console.err(QStringLiteral("stopped before the meter had answered"));
    else if (a == Asked::LineDown)
        s.console.err(
            QStringLiteral("the connection to the meter was lost: %1").arg(s.link.port().failureReason()));
    else
        s.console.err(QStringLiteral("the meter did not %1 within %2 s").arg(what).arg(s.bound));
    return ExitCode::Failure;
}

} // namespace

ExitCode ReadOrSetClock(MeterSession& s) {
    QByteArray reply;
    if (s.line.setClock) {
        const Asked ack = Ask(s, Command::ClockSet, 1, true, reply);
        if (ack != Asked::Ok)
            return Failed(s, ack, QStringLiteral("acknowledge the clock command (D)"));
        // The PC's time is taken once the meter is ready for it, so it does not lag.
        if (!s.link.port().write(ClockBytes(s.clock.now())))
            return Failed(s, Asked::LineDown, QString());
        if (Delay(AfterCommand) == DelayResult::Closing)
            return Failed(s, Asked::Closing, QString());
    }
    const Asked read = Ask(s, Command::ClockRead, ClockReplySize, false, reply);
    if (read != Asked::Ok)
        return Failed(s, read, QStringLiteral("send its clock (C)"));
    s.console.out(ClockText(reply, u" "));
    return ExitCode::Ok;
}
