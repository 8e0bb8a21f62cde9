// The logger download. Bytes handled here:
//   "Y" -> 5 status bytes: data flag, end address E (high, low), sampling time, unused
//   "U" -> the logger memory from address 256 to E - 1, L = E - 256 bytes, back to back; sent
//          only when the status says there is something to read
// The exchanges themselves are in loggertransfer.h; here the window's side of them: the
// Memory window, its progress and Cancel, and the messages. What arrived of a transfer that
// ended early is listed as far as it goes.
#include "logger/logger.h"

#include "core/appstate.h"
#include "logger/loggerimage.h"
#include "logger/loggertransfer.h"
#include "logger/memory.h"
#include "panel/panel.h"
#include "platform/delay.h"
#include "platform/dialogs.h"

#include <QLabel>
#include <QPushButton>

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
    panel_.showLinkState(); // a download that failed while "No COM" showed leaves the two off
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
    LoggerStatus status;
    const Rs232::Result r = QueryLoggerStatus(panel_.rs232, status);
    if (r == Rs232::Result::Closing)
        return End::Closing;
    if (r != Rs232::Result::Ok) {
        failure_ = panel_.rs232.message();
        return End::Failed;
    }
    if (LoggerStatusRefused(status)) {
        failure_ = QStringLiteral("The meter reported %1 as the end of its logger data, outside 256 to 32768. "
                                  "Nothing was downloaded.")
                       .arg(status.endAddress);
        return End::Failed;
    }

    const int length = LoggerUploadLength(status);
    if (length == 0) {
        dialogs_.message(&panel_, QStringLiteral("No Data in Memory"), {}, Dialogs::Icon::Critical);
        if (ShuttingDown())
            return End::Closing;
    }
    openMemoryWindow(LoggerEndAddressValid(status.endAddress) ? status.endAddress : LoggerDataStart);

    state_.LoggerImage.clear();
    transferMs_ = -1;
    if (length == 0) {
        // Nothing to read, so "U" is not sent: a meter that streamed its memory anyway would
        // fill the next polls with logger bytes, and the panel would take it for lost.
        return End::Done;
    }
    if (memory_)
        memory_->setTransferRunning(true);

    LoggerTransferHooks hooks;
    hooks.idleBoundSeconds = idleBound_;
    // The progress text changes about twice a second: each repaint costs more than the bytes.
    hooks.progressEveryMs = 500;
    hooks.progress = [this](qint64 received, qint64 total) {
        if (memory_)
            memory_->LblMessage->setText(LoggerProgressText(received, total));
    };
    hooks.cancelled = [this] {
        if (!memory_)
            return true; // the window was closed: nothing is left to fill
        if (!memory_->cancelRequested())
            return false;
        memory_->LblMessage->setText(QStringLiteral("Cancelled"));
        memory_->setTransferRunning(false);
        cancelled_ = true;
        return true;
    };
    cancelled_ = false;
    const LoggerTransfer t = TransferLogger(panel_.Comm1, length, hooks);
    const auto arrived = [&] {
        return QStringLiteral("%1 of %2 bytes arrived.").arg(t.data.size()).arg(length);
    };
    End end = End::Failed;
    switch (t.end) {
    case LoggerTransfer::End::Closing:
        return End::Closing;
    case LoggerTransfer::End::Unsent:
        failure_ = QStringLiteral("The connection to the meter was lost: %1").arg(panel_.Comm1.failureReason());
        return End::Failed;
    case LoggerTransfer::End::Complete:
        if (memory_)
            memory_->setTransferRunning(false);
        end = End::Done;
        break;
    case LoggerTransfer::End::LineDown:
        failure_ = QStringLiteral("The connection to the meter was lost during the logger transfer: %1")
                       .arg(arrived());
        break;
    case LoggerTransfer::End::Stalled:
        failure_ = QStringLiteral("The meter stopped sending its logger memory: %1 The list shows the data "
                                  "sets as far as they arrived.")
                       .arg(arrived());
        break;
    case LoggerTransfer::End::Cancelled:
        // A cancel from the window says how far the transfer got; a closed window ends it quietly.
        if (cancelled_)
            failure_ = QStringLiteral("The logger transfer was cancelled: %1 The list shows the data sets "
                                      "as far as they arrived.")
                           .arg(arrived());
        end = memory_ ? End::Failed : End::Done;
        break;
    }
    transferMs_ = t.ms;
    listSets(t.data);
    if (end == End::Done && Delay(settle_) == DelayResult::Closing)
        return End::Closing;
    return end;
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
