// The two meter parameters the main window sets: the ID code (address 245) and the
// logger's sampling time (address 243). Both run with the live poll and the sample tick
// stopped; every path but the program's closing starts them again.
#include "panel/panel.h"

#include "core/appstate.h"
#include "platform/delay.h"
#include "platform/dialogs.h"
#include "recording/inputparse.h"
#include "serial/commands.h"
#include "serial/confirmedwrite.h"

#include <QFrame>
#include <QTimer>

namespace {
// How long the ID code is written and read back before the user is told it did not take.
constexpr qint64 IdAgreementBoundMs = 5000;
} // namespace

bool Panel::takeLine(bool keepSampleTick)
{
    if (sequenceBusy_)
        return false;
    sequenceBusy_ = true;
    if (keepSampleTick) {
        setPollTimer(false);
        ++lineEpoch_; // a poll under way must not read this sequence's bytes
    } else {
        stopTimers();
    }
    // The meter may still be answering a poll byte or ping sent just now: its frame would land
    // in the sequence's first reply. Give it the rest of the poll's time, as the poll would.
    if (pollPhase_ != PollPhase::Idle && pollSent_.isValid()) {
        const qint64 left = ReplyWaitMs - pollSent_.elapsed();
        if (left > 0 && Delay(left / 1000.0) == DelayResult::Closing)
            return false;
        if (pollPhase_ == PollPhase::Frame)
            endPoll(); // the poll's answer is the line's no more
        if (Comm1.isOpen())
            Comm1.readAll();
    }
    return true;
}

void Panel::releaseLine()
{
    sequenceBusy_ = false;
    setPollTimer(true);
    if (!Timer2->isActive())
        Timer2->start();
}

void Panel::IdCode()
{
    if (!takeLine())
        return;
    Comm1.readAll();

    Rs232::Result result = rs232.ReadExchange(AddrIdCode);
    if (result == Rs232::Result::Closing)
        return;
    if (result != Rs232::Result::Ok) {
        dialogs_.message(this, rs232.message());
        if (!ShuttingDown())
            releaseLine();
        return;
    }

    const QString answer =
        dialogs_.input(this, QStringLiteral("Enter I.D. Code\r\n(0 <= ID Code <= 255 ) "),
                       QStringLiteral("Input ID Code"), QString::number(state_.MeterReply));
    if (ShuttingDown())
        return;
    if (answer.isEmpty()) {
        releaseLine();
        return;
    }
    const std::optional<int> code = TruncatedAnswer(answer, 0, 255);
    if (!code) {
        dialogs_.message(this, RangeMessage(0, QStringLiteral("ID Code"), 255));
        if (!ShuttingDown())
            releaseLine();
        return;
    }

    // The meter does not answer a write: read the code back until it agrees.
    bool kept = false;
    result = WriteConfirmed(rs232, state_, AddrIdCode, *code, IdAgreementBoundMs, &kept);
    if (result == Rs232::Result::Closing)
        return;
    QString failure;
    if (result != Rs232::Result::Ok)
        failure = rs232.message();
    else if (!kept)
        failure = QStringLiteral("The meter did not keep the ID code %1, try again").arg(*code);
    if (!failure.isEmpty()) {
        dialogs_.message(this, failure);
        if (ShuttingDown())
            return;
    }
    releaseLine();
}

void Panel::MeterSamplingTime()
{
    if (!takeLine())
        return;
    QByteArray status;
    Rs232::Result result = rs232.StatusQuery(status);
    if (result == Rs232::Result::Closing)
        return;
    if (result != Rs232::Result::Ok || status.size() < StatusReplySize) {
        dialogs_.message(this, rs232.message());
        if (!ShuttingDown())
            releaseLine();
        return;
    }

    const int current = static_cast<std::uint8_t>(status[3]); // the logger's sampling time
    const QString answer =
        dialogs_.input(this, QStringLiteral("Enter the SAMPLING TIME in seconds\r\n(3 <= t <= 255 ) "),
                       QStringLiteral("Input Sampling Time"), QString::number(current));
    if (ShuttingDown())
        return;
    if (answer.isEmpty()) {
        PicSampling->hide();
        releaseLine();
        return;
    }
    const std::optional<int> seconds = TruncatedAnswer(answer, 3, 255);
    if (!seconds) {
        dialogs_.message(this, RangeMessage(3, QStringLiteral("t"), 255));
        if (!ShuttingDown())
            releaseLine();
        return;
    }
    result = rs232.WriteExchange(AddrSamplingTime, *seconds);
    if (result == Rs232::Result::Closing)
        return;
    if (result != Rs232::Result::Ok) {
        dialogs_.message(this, rs232.message());
        if (ShuttingDown())
            return;
    }
    PicSampling->hide();
    releaseLine();
}
