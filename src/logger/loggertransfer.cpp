#include "logger/loggertransfer.h"

#include "platform/delay.h"
#include "platform/serialport.h"
#include "serial/commands.h"

#include <QElapsedTimer>

namespace {

constexpr double AfterCommand = 0.2;
// The receive loop looks for new bytes this often: 10 wake-ups a second keep the program idle
// while the bytes trickle in at 960 a second, and add at most 0.1 s to the transfer.
constexpr double ReceiveStep = 0.1;
// After a cancel the meter goes on sending; its bytes are read and dropped until the line has
// been quiet this long, so that they do not reach the next exchange.
constexpr qint64 QuietMs = 500;
constexpr double ByteMs = 10.0 / 9.6; // one byte at 9600 baud, 8N1

// The bytes are fetched at each step, not as each one arrives.
struct BatchReceive {
    SerialPort& port;
    explicit BatchReceive(SerialPort& p) : port(p) { port.setBatchReceive(true); }
    ~BatchReceive() { port.setBatchReceive(false); }
    BatchReceive(const BatchReceive&) = delete;
    BatchReceive& operator=(const BatchReceive&) = delete;
};

// Reads and drops what the meter still sends of `rest` bytes until the line is quiet, at most
// for as long as the rest takes on the wire and a margin. False when the program is closing.
bool Drain(SerialPort& port, qint64 rest)
{
    QElapsedTimer drain;
    drain.start();
    const qint64 boundMs = static_cast<qint64>(rest * ByteMs * 1.5) + 2000;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < QuietMs && drain.elapsed() < boundMs && port.isOpen()) {
        if (Delay(0.05) == DelayResult::Closing)
            return false;
        if (!port.readAll().isEmpty())
            idle.restart();
    }
    return true;
}

} // namespace

Rs232::Result QueryLoggerStatus(Rs232& rs232, LoggerStatus& status)
{
    QByteArray reply;
    const Rs232::Result r = rs232.StatusQuery(reply);
    if (r != Rs232::Result::Ok)
        return r;
    const std::optional<LoggerStatus> parsed = ParseLoggerStatus(reply);
    if (!parsed)
        return Rs232::Result::NoAnswer; // StatusQuery takes only a reply of the status's size
    status = *parsed;
    return r;
}

bool LoggerStatusRefused(const LoggerStatus& status)
{
    return LoggerHoldsData(status) && !LoggerEndAddressValid(status.endAddress);
}

LoggerTransfer TransferLogger(SerialPort& port, int length, const LoggerTransferHooks& hooks)
{
    LoggerTransfer t;
    using End = LoggerTransfer::End;
    port.readAll();
    QElapsedTimer clock;
    clock.start();
    if (!port.write(QByteArray(1, Command::Upload))) {
        t.end = End::Unsent;
        return t;
    }
    if (Delay(AfterCommand) == DelayResult::Closing) {
        t.end = End::Closing;
        return t;
    }
    if (length <= 0) {
        t.ms = clock.elapsed();
        return t;
    }

    t.data.reserve(length);
    QElapsedTimer shown;
    const auto progress = [&] {
        if (hooks.progress &&
            (!shown.isValid() || shown.elapsed() >= hooks.progressEveryMs || t.data.size() >= length)) {
            hooks.progress(t.data.size(), length);
            shown.start();
        }
    };
    const auto finish = [&](End end) {
        t.end = end;
        t.ms = clock.elapsed();
        return t;
    };

    BatchReceive batch(port);
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const QByteArray got = port.readAll();
        if (!got.isEmpty()) {
            t.data.append(got.left(length - t.data.size())); // bytes beyond L are dropped
            idle.restart();
            progress();
        }
        if (t.data.size() >= length)
            return finish(End::Complete);
        if (!port.isOpen())
            return finish(End::LineDown);
        if (hooks.cancelled && hooks.cancelled())
            break;
        if (idle.elapsed() >= static_cast<qint64>(hooks.idleBoundSeconds * 1000.0))
            return finish(End::Stalled);
        if (Delay(ReceiveStep) == DelayResult::Closing)
            return finish(End::Closing);
    }
    if (!Drain(port, length - t.data.size()))
        return finish(End::Closing);
    return finish(End::Cancelled);
}
