// Bytes handled here:
//   "R" -> Ack (0xBB alone), address byte -> one value byte
//   "W" -> Ack, address byte, 0.02 s, value byte -> no answer
//   "Y" -> exactly 5 status bytes
// A command is repeated every 0.2 s until the meter answers as expected, for at most the
// answer bound. Every Delay may return Closing: the exchange then returns at once and touches
// neither the port nor any window, which may already be on their way out.
#include "serial/rs232.h"

#include "core/appstate.h"
#include "platform/delay.h"
#include "platform/serialport.h"
#include "serial/commands.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

namespace {

constexpr double AfterCommand = 0.2;
constexpr double BetweenBytes = 0.02;
constexpr double AfterExchange = 0.5;

QString Seconds(double s)
{
    return s == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(QString::number(s));
}

} // namespace

Rs232::Rs232(SerialPort& port, AppState& state) : port_(port), state_(state) {}

namespace {

// Disables the toolbar for the exchange; end() enables it again. A Closing exchange never
// calls end(): the toolbar's window may be gone by then.
class ToolbarLock {
public:
    explicit ToolbarLock(QWidget* toolbar) : toolbar_(toolbar)
    {
        if (toolbar_)
            toolbar_->setEnabled(false);
    }
    void end()
    {
        if (toolbar_)
            toolbar_->setEnabled(true);
    }

private:
    QPointer<QWidget> toolbar_;
};

} // namespace

Rs232::Result Rs232::lostPort()
{
    const QString reason = port_.failureReason();
    message_ = reason.isEmpty() ? QStringLiteral("The serial port is not open.")
                                : QStringLiteral("The connection to the meter was lost: %1").arg(reason);
    return Result::PortLost;
}

Rs232::Result Rs232::repeatUntil(char command, const QString& what, int replySize, bool ackOnly,
                                 QByteArray& reply)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 boundMs = static_cast<qint64>(bound_ * 1000.0);
    // After a parameter command, silence is no refusal: the acknowledgement may still come.
    const int patientSteps = ackOnly ? static_cast<int>(AckPatience / AfterCommand + 0.5) : 1;
    int silentSteps = patientSteps; // the first command goes at once
    for (;;) {
        if (silentSteps >= patientSteps) {
            if (!ackOnly) // the status query empties the buffer before every "Y"
                port_.readAll();
            if (!port_.write(QByteArray(1, command)))
                return lostPort();
            silentSteps = 0;
        }
        if (Delay(AfterCommand) == DelayResult::Closing)
            return Result::Closing;
        if (!port_.isOpen())
            return lostPort();
        reply = port_.readAll();
        if (!port_.isOpen())
            return lostPort();
        if (reply.size() == replySize &&
            (!ackOnly || static_cast<std::uint8_t>(reply.at(0)) == Ack))
            return Result::Ok;
        // A wrong answer sends the command again at once; silence only after the patience.
        silentSteps = reply.isEmpty() ? silentSteps + 1 : patientSteps;
        if (clock.elapsed() >= boundMs) {
            message_ = QStringLiteral("The meter did not %1 within %2. Check the cable and that the "
                                      "meter is switched on.")
                           .arg(what, Seconds(bound_));
            return Result::NoAnswer;
        }
    }
}

Rs232::Result Rs232::acknowledged(char command, const QString& what)
{
    if (!port_.isOpen())
        return lostPort();
    port_.readAll(); // a stale byte must not pass for the acknowledgement
    QByteArray reply;
    return repeatUntil(command, what, 1, true, reply);
}

Rs232::Result Rs232::ReadExchange(int address)
{
    message_.clear();
    ToolbarLock toolbar(toolbar_);
    auto finish = [&](Result r) {
        if (r != Result::Closing)
            toolbar.end();
        return r;
    };
    if (address < 0 || address > 255) {
        message_ = QStringLiteral("Address %1 is outside 0..255; nothing was sent.").arg(address);
        return finish(Result::NoAnswer);
    }
    const Result ack = acknowledged(Command::Read, QStringLiteral("acknowledge the read command (R)"));
    if (ack != Result::Ok)
        return finish(ack);

    if (!port_.write(QByteArray(1, static_cast<char>(address))))
        return finish(lostPort());
    if (Delay(AfterCommand) == DelayResult::Closing)
        return Result::Closing;
    const QByteArray reply = port_.readAll();
    if (!port_.isOpen())
        return finish(lostPort());
    if (reply.isEmpty()) {
        message_ = QStringLiteral("The meter acknowledged the read command but sent no value for "
                                  "address %1.")
                       .arg(address);
        return finish(Result::NoAnswer);
    }
    state_.MeterReply = static_cast<std::uint8_t>(reply.at(0));

    if (Delay(AfterExchange) == DelayResult::Closing)
        return Result::Closing;
    return finish(Result::Ok);
}

Rs232::Result Rs232::WriteExchange(int address, int value)
{
    message_.clear();
    ToolbarLock toolbar(toolbar_);
    auto finish = [&](Result r) {
        if (r != Result::Closing)
            toolbar.end();
        return r;
    };
    if (address < 0 || address > 255 || value < 0 || value > 255) {
        message_ = QStringLiteral("Address %1 or value %2 is outside 0..255; nothing was sent.")
                       .arg(address)
                       .arg(value);
        return finish(Result::NoAnswer);
    }
    const Result ack = acknowledged(Command::Write, QStringLiteral("acknowledge the write command (W)"));
    if (ack != Result::Ok)
        return finish(ack);

    if (!port_.write(QByteArray(1, static_cast<char>(address))))
        return finish(lostPort());
    if (Delay(BetweenBytes) == DelayResult::Closing)
        return Result::Closing;
    if (!port_.write(QByteArray(1, static_cast<char>(value))))
        return finish(lostPort());
    if (Delay(AfterExchange) == DelayResult::Closing)
        return Result::Closing;
    if (!port_.isOpen())
        return finish(lostPort());
    return finish(Result::Ok);
}

Rs232::Result Rs232::StatusQuery(QByteArray& reply)
{
    message_.clear();
    reply.clear();
    ToolbarLock toolbar(toolbar_);
    if (!port_.isOpen()) {
        toolbar.end();
        return lostPort();
    }
    QByteArray got;
    const Result r = repeatUntil(Command::Status, QStringLiteral("answer the status query (Y)"),
                                 StatusReplySize, false, got);
    if (r == Result::Closing)
        return r;
    if (r == Result::Ok)
        reply = got;
    toolbar.end();
    return r;
}
