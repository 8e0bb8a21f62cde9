// The logger download. Bytes handled here:
//   "Y" -> 5 status bytes: data flag, end address E (high, low), sampling time, unused
//   "U" -> the logger memory from address 256 to E - 1, L = E - 256 bytes, back to back
// The status query repeats "Y" for a bounded time (Rs232::StatusQuery); an end address outside
// 256..32768 is refused before anything is requested. The transfer takes what arrives until L
// bytes are in (a surplus is dropped), and ends early when no byte has come for the idle bound,
// when the line fails, or on Cancel; what did arrive is then listed as far as it goes.
#include "logger/logger.h"

#include "app/appstate.h"
#include "logger/loggerimage.h"
#include "logger/memory.h"
#include "panel/panel.h"
#include "platform/delay.h"
#include "platform/dialogs.h"
#include "serial/commands.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr double AfterCommand = 0.2;
// The receive loop looks for new bytes this often: 10 wake-ups a second keep the program idle
// while the bytes trickle in at 960 a second, and add at most 0.1 s to the transfer.
constexpr double ReceiveStep = 0.1;
constexpr qint64 ProgressEveryMs = 500;
// After a cancel the meter goes on sending; its bytes are read and dropped until the line has
// been quiet this long, so that they do not reach the live poll.
constexpr qint64 QuietMs = 500;
constexpr double ByteMs = 10.0 / 9.6; // one byte at 9600 baud, 8N1

} // namespace

void Logger::CmdMemory_Click()
{
    if (downloading_ || state_.CurrentReading.Record)
        return;
    if (!panel_.takeLine())
        return; // another sequence talks to the meter
    downloading_ = true;
    panel_.CmdTimeSet->setEnabled(false);
    panel_.CmdMemory->setEnabled(false);
    failure_.clear();

    const End end = download();
    if (end == End::Closing)
        return; // the program is closing: touch nothing

    downloading_ = false;
    if (memory_)
        memory_->setTransferRunning(false);
    panel_.CmdTimeSet->setEnabled(true);
    panel_.CmdMemory->setEnabled(true);
    panel_.releaseLine();
    if (!failure_.isEmpty())
        dialogs_.message(&panel_, failure_, {}, Dialogs::Icon::Warning);
}

void Logger::openMemoryWindow(int endAddress)
{
    // A new download starts with a new window: the old one (and a dialog of its own that may be
    // open) goes.
    closeMemory();
    auto* memory = new Memory(state_, dialogs_, panel_);
    memory_ = memory;
    memory->setAttribute(Qt::WA_DeleteOnClose);
    memory->openSet = [this](int k) { openSet(k); };
    memory->Form_Load();
    memory->LblMemory->setText(QStringLiteral("32 K"));
    memory->LblRemain->setText(LoggerFreeText(endAddress));
    memory->show();
}

Logger::End Logger::download()
{
    QByteArray reply;
    const Rs232::Result r = panel_.rs232.StatusQuery(reply);
    if (r == Rs232::Result::Closing)
        return End::Closing;
    const std::optional<LoggerStatus> status = ParseLoggerStatus(reply);
    if (r != Rs232::Result::Ok || !status) {
        failure_ = panel_.rs232.message();
        return End::Failed;
    }
    if (LoggerHoldsData(*status) && !LoggerEndAddressValid(status->endAddress)) {
        failure_ = QStringLiteral("The meter reported %1 as the end of its logger data, outside 256 to 32768. "
                                  "Nothing was downloaded.")
                       .arg(status->endAddress);
        return End::Failed;
    }

    const int length = LoggerUploadLength(*status);
    if (length == 0) {
        dialogs_.message(&panel_, QStringLiteral("No Data in Memory"), {}, Dialogs::Icon::Critical);
        if (ShuttingDown())
            return End::Closing;
    }
    openMemoryWindow(LoggerEndAddressValid(status->endAddress) ? status->endAddress : LoggerDataStart);

    state_.LoggerImage.clear();
    panel_.Comm1.readAll();
    transferMs_ = -1;
    QElapsedTimer transfer;
    transfer.start();
    if (!panel_.Comm1.write(QByteArray(1, Command::Upload))) {
        failure_ = QStringLiteral("The connection to the meter was lost: %1").arg(panel_.Comm1.failureReason());
        return End::Failed;
    }
    if (Delay(AfterCommand) == DelayResult::Closing)
        return End::Closing;
    if (length == 0)
        return End::Done;

    QByteArray data;
    const End end = receive(length, data);
    if (end == End::Closing)
        return end;
    transferMs_ = transfer.elapsed();
    listSets(data);
    if (end == End::Done && Delay(settle_) == DelayResult::Closing)
        return End::Closing;
    return end;
}

Logger::End Logger::receive(int length, QByteArray& data)
{
    SerialPort& port = panel_.Comm1;
    data.reserve(length);
    if (memory_)
        memory_->setTransferRunning(true);
    // The progress text changes about twice a second: each repaint costs more than the bytes.
    QElapsedTimer shown;
    const auto progress = [&] {
        if (memory_ && (!shown.isValid() || shown.elapsed() >= ProgressEveryMs || data.size() >= length)) {
            memory_->LblMessage->setText(LoggerProgressText(data.size(), length));
            shown.start();
        }
    };
    const auto arrived = [&] { return QStringLiteral("%1 of %2 bytes arrived.").arg(data.size()).arg(length); };

    // The bytes are fetched at each step, not as each one arrives.
    struct Batch {
        SerialPort& port;
        explicit Batch(SerialPort& p) : port(p) { port.setBatchReceive(true); }
        ~Batch() { port.setBatchReceive(false); }
    } batch(port);

    QElapsedTimer idle;
    idle.start();
    for (;;) { // ends early on Cancel or when the window is closed
        const QByteArray got = port.readAll();
        if (!got.isEmpty()) {
            data.append(got.left(length - data.size())); // bytes beyond L are dropped
            idle.restart();
            progress();
        }
        if (data.size() >= length) {
            if (memory_)
                memory_->setTransferRunning(false);
            return End::Done;
        }
        if (!port.isOpen()) {
            failure_ = QStringLiteral("The connection to the meter was lost during the logger transfer: %1")
                           .arg(arrived());
            return End::Failed;
        }
        if (!memory_ || memory_->cancelRequested())
            break;
        if (idle.elapsed() >= static_cast<qint64>(idleBound_ * 1000.0)) {
            failure_ = QStringLiteral("The meter stopped sending its logger memory: %1 The list shows the data "
                                      "sets as far as they arrived.")
                           .arg(arrived());
            return End::Failed;
        }
        if (Delay(ReceiveStep) == DelayResult::Closing)
            return End::Closing;
    }

    // Stopped: the meter may still be sending the rest. Drop it until the line is quiet (at most
    // for as long as the rest takes on the wire, and a margin).
    if (memory_) {
        failure_ = QStringLiteral("The logger transfer was cancelled: %1 The list shows the data sets as far as "
                                  "they arrived.")
                       .arg(arrived());
        memory_->LblMessage->setText(QStringLiteral("Cancelled"));
        memory_->setTransferRunning(false);
    }
    QElapsedTimer drain;
    drain.start();
    const qint64 drainBoundMs = static_cast<qint64>((length - data.size()) * ByteMs * 1.5) + 2000;
    idle.restart();
    while (idle.elapsed() < QuietMs && drain.elapsed() < drainBoundMs && port.isOpen()) {
        if (Delay(0.05) == DelayResult::Closing)
            return End::Closing;
        if (!port.readAll().isEmpty())
            idle.restart();
    }
    return memory_ ? End::Failed : End::Done;
}

void Logger::listSets(const QByteArray& data)
{
    state_.LoggerImage = MakeLoggerImage(data);
    const QList<LoggerSetRow> rows = SplitLoggerImage(state_.LoggerImage, state_.CurrentReading);
    if (!memory_)
        return;
    for (const LoggerSetRow& row : rows)
        memory_->appendSetRow(LoggerSetRowText(row));
}
