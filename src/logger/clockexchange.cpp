#include "logger/clockexchange.h"

#include "logger/clockbytes.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/serialport.h"
#include "serial/commands.h"

#include <QElapsedTimer>

namespace {

constexpr double AfterCommand = 0.2;
// A clock reply that is still coming is looked at this often: a split reply is whole at most
// 0.1 s after its last byte.
constexpr double CollectStep = 0.1;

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

// Sends command every 0.2 s until accept(reply) holds, for at most the bound. With
// patienceSteps above 1 a silent line is waited on for that many steps of 0.2 s before the
// command goes again: "D" makes the meter take the next bytes as its clock, so a second "D"
// sent before a late acknowledgement would become the year.
template <class Accept>
ClockExchange Repeat(SerialPort& port, char command, const QString& what, double boundSeconds, int patienceSteps,
                     Accept accept)
{
    if (!port.isOpen())
        return Lost(port);
    QElapsedTimer clock;
    clock.start();
    int silentSteps = patienceSteps; // the first command goes at once
    for (;;) {
        if (silentSteps >= patienceSteps) {
            port.readAll(); // a late or stale byte must not pass for the answer
            if (!port.write(QByteArray(1, command)))
                return Lost(port);
            silentSteps = 0;
        }
        if (Delay(AfterCommand) == DelayResult::Closing)
            return {Rs232::Result::Closing, {}, {}};
        const QByteArray reply = port.readAll();
        if (!port.isOpen())
            return Lost(port);
        if (accept(reply))
            return {Rs232::Result::Ok, reply, {}};
        silentSteps = reply.isEmpty() ? silentSteps + 1 : patienceSteps;
        if (clock.elapsed() >= static_cast<qint64>(boundSeconds * 1000.0))
            return NoAnswer(what, boundSeconds);
    }
}

} // namespace

ClockExchange ReadMeterClock(SerialPort& port, double boundSeconds)
{
    return Repeat(port, Command::ClockRead, QStringLiteral("send its clock (C)"), boundSeconds, 1,
                  [](const QByteArray& reply) { return reply.size() == ClockReplySize; });
}

ClockExchange CollectMeterClock(SerialPort& port, double boundSeconds)
{
    if (!port.isOpen())
        return Lost(port);
    QElapsedTimer clock;
    clock.start();
    const qint64 boundMs = static_cast<qint64>(boundSeconds * 1000.0);
    QByteArray reply;
    bool send = true;
    for (;;) {
        if (send) {
            port.readAll(); // whatever came before belongs to no "C" of ours
            reply.clear();
            if (!port.write(QByteArray(1, Command::ClockRead)))
                return Lost(port);
            send = false;
            if (Delay(AfterCommand) == DelayResult::Closing)
                return {Rs232::Result::Closing, {}, {}};
        }
        reply += port.readAll();
        if (!port.isOpen())
            return Lost(port);
        if (reply.size() == ClockReplySize)
            return {Rs232::Result::Ok, reply, {}};
        if (clock.elapsed() >= boundMs)
            return NoAnswer(QStringLiteral("send its clock (C)"), boundSeconds);
        if (reply.size() > ClockReplySize) {
            // More than a clock: no telling which six bytes are the time. Once the line is
            // quiet, ask again.
            if (Delay(AfterCommand) == DelayResult::Closing)
                return {Rs232::Result::Closing, {}, {}};
            send = port.bytesWaiting() == 0;
            continue;
        }
        if (Delay(CollectStep) == DelayResult::Closing)
            return {Rs232::Result::Closing, {}, {}};
    }
}

ClockExchange SetMeterClock(SerialPort& port, const Clock& pcClock, double boundSeconds)
{
    const int patienceSteps = static_cast<int>(Rs232::AckPatience / AfterCommand + 0.5);
    ClockExchange ack = Repeat(port, Command::ClockSet, QStringLiteral("acknowledge the clock setting (D)"),
                               boundSeconds, patienceSteps, [](const QByteArray& reply) {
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
