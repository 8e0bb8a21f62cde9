// Bytes handled here: " " -> the 9-byte live frame 0x02 ... 0x03 (no checksum), and while the
// meter is silent, " " every 0.2 s until any byte comes back.
#include "headless/meterlink.h"

#include "meter/reading.h"
#include "platform/delay.h"
#include "platform/portmap.h"
#include "serial/commands.h"

#include <QElapsedTimer>

namespace {
constexpr double AfterPoll = 0.2;
constexpr int PollsBeforeLost = 7;
// Looking for a port's device scans the system's serial ports: once a second at first, then,
// for a meter that stays away (a night, a weekend), every five seconds.
constexpr qint64 ReopenSpacingMs = 1000;
constexpr qint64 LongAbsenceMs = 60000;
constexpr qint64 LongAbsenceSpacingMs = 5000;
} // namespace

bool MeterLink::open(QString* message) {
    if (port_.open(comPort_))
        return true;
    if (message) {
        const QString device = port_.device().isEmpty() ? QStringLiteral("no device") : port_.device();
        *message = QStringLiteral("COM%1 (%2) cannot be opened: %3")
                       .arg(comPort_)
                       .arg(device, port_.failureReason());
        if (!port_.failureHint().isEmpty())
            *message += QStringLiteral(". ") + port_.failureHint();
    }
    return false;
}

MeterLink::Poll MeterLink::poll(Reading& reading) {
    for (int attempt = 0; attempt < PollsBeforeLost; ++attempt) {
        if (!port_.isOpen())
            return Poll::LineDown;
        port_.readAll(); // late bytes of an earlier poll are no answer to this one
        if (!port_.write(QByteArray(1, Command::Poll)))
            return Poll::LineDown;
        ++polls_;
        if (Delay(AfterPoll) == DelayResult::Closing)
            return Poll::Closing;
        const QByteArray reply = port_.readAll();
        if (port_.isOpen() && IsLiveFrame(reply)) {
            DecodeLiveFrame(reading, reply);
            return Poll::Frame;
        }
        ++failedPolls_;
        if (!port_.isOpen())
            return Poll::LineDown;
    }
    return Poll::NoAnswer;
}

MeterLink::Poll MeterLink::firstReading(Reading& reading, double boundSeconds) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Poll p = poll(reading);
        if (p != Poll::NoAnswer)
            return p;
        if (waited.elapsed() >= static_cast<qint64>(boundSeconds * 1000.0))
            return Poll::NoAnswer;
    }
}

bool MeterLink::waitForMeter() {
    QElapsedTimer away;
    away.start();
    QElapsedTimer sinceReopen;
    QElapsedTimer sinceResolve;
    sinceResolve.start();
    for (;;) {
        const qint64 spacing = away.elapsed() < LongAbsenceMs ? ReopenSpacingMs : LongAbsenceSpacingMs;
        // The COM number may lead to another device by now (an adapter back under another
        // name, a virtual meter started again): follow it.
        if (port_.isOpen() && sinceResolve.elapsed() >= spacing) {
            sinceResolve.restart();
            if (ResolveComPort(comPort_).device != port_.device())
                port_.close();
        }
        if (!port_.isOpen() && (!sinceReopen.isValid() || sinceReopen.elapsed() >= spacing)) {
            sinceReopen.start();
            port_.open(comPort_);
        }
        // With the port open the meter is pinged every 0.2 s; without one there is nothing to
        // do until the next look for its device.
        const bool open = port_.isOpen();
        if (open)
            port_.write(QByteArray(1, Command::Poll));
        if (Delay(open ? AfterPoll : spacing / 1000.0) == DelayResult::Closing)
            return false;
        if (port_.isOpen() && port_.bytesWaiting() > 0)
            return true; // the next poll empties the buffer first
    }
}

std::optional<ExitCode> StartMeter(MeterLink& link, Reading& reading, double boundSeconds,
                                   const Console& console) {
    QString why;
    if (!link.open(&why)) {
        console.err(why);
        return ExitCode::Port;
    }
    switch (link.firstReading(reading, boundSeconds)) {
    case MeterLink::Poll::Frame:
        return std::nullopt;
    case MeterLink::Poll::Closing:
        return ExitCode::Ok;
    case MeterLink::Poll::NoAnswer:
    case MeterLink::Poll::LineDown:
        break;
    }
    console.err(
        QStringLiteral("no meter answers on COM%1 (%2)").arg(link.comPort()).arg(link.port().device()));
    return ExitCode::NoMeter;
}
