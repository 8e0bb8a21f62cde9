#include "logger/clockexchange.h"

#include "logger/clockbytes.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/serialport.h"
#include "serial/commands.h"

#include <QElapsedTimer>

namespace {

constexpr double AfterCommand = 0.2;

ClockExchange Lost(SerialPort& port)
{
    const QString reason = port.failureReason();
    return {Rs232::Result::PortLost, {},
            reason.isEmpty() ? QStringLiteral("The serial port is not open.")
                             : QStringLiteral("The connection to the meter was lost: %1").arg(reason)};
}

ClockExchange NoAnswer(const QString& what, double boundSeconds)
{
    return {Rs232::Result::NoAnswer, {},
            QStringLiteral("The meter did not %1 within %2 seconds. Check the cable and that the meter is "
                           "switched on.")
                .arg(what, QString::number(boundSeconds))};
}

// Sends command every 0.2 s until accept(reply) holds, for at most the bound.
template <class Accept>
ClockExchange Repeat(SerialPort& port, char command, const QString& what, double boundSeconds, Accept accept)
{
    if (!port.isOpen())
        return Lost(port);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        port.readAll(); // a late or stale byte must not pass for the answer
        if (!port.write(QByteArray(1, command)))
            return Lost(port);
        if (Delay(AfterCommand) == DelayResult::Closing)
            return {Rs232::Result::Closing, {}, {}};
        const QByteArray reply = port.readAll();
        if (!port.isOpen())
            return Lost(port);
        if (accept(reply))
            return {Rs232::Result::Ok, reply, {}};
        if (clock.elapsed() >= static_cast<qint64>(boundSeconds * 1000.0))
            return NoAnswer(what, boundSeconds);
    }
}

} // namespace

ClockExchange ReadMeterClock(SerialPort& port, double boundSeconds)
{
    return Repeat(port, Command::ClockRead, QStringLiteral("send its clock (C)"), boundSeconds,
                  [](const QByteArray& reply) { return reply.size() == ClockReplySize; });
}

ClockExchange SetMeterClock(SerialPort& port, const Clock& pcClock, double boundSeconds)
{
    ClockExchange ack = Repeat(port, Command::ClockSet, QStringLiteral("acknowledge the clock setting (D)"),
                               boundSeconds, [](const QByteArray& reply) {
                                   return reply.size() == 1 && static_cast<std::uint8_t>(reply[0]) == Ack;
                               });
    if (ack.result != Rs232::Result::Ok)
        return ack;
    const QByteArray bytes = ClockBytes(pcClock.now());
    if (!port.write(bytes))
        return Lost(port);
    if (Delay(AfterCommand) == DelayResult::Closing)
        return {Rs232::Result::Closing, {}, {}};
    if (!port.isOpen())
        return Lost(port);
    return {Rs232::Result::Ok, bytes, {}};
}
