// The live poll: every tick of Timer1 sends the poll byte " " and expects the meter's
// 9-byte live frame (0x02 ... 0x03) 0.2 s later, then copies the decoded reading onto the
// panel. Six failed polls and a seventh hand over to Reconnect. A tick is a short chain of
// steps on the single-shot timer pollStep_: no handler waits, so the user's clicks and keys
// are answered at once, a dialog they open never runs inside the poll, and a tick cannot
// start while another one is under way.
#include "panel/panel.h"

#include "core/appstate.h"
#include "meter/reading.h"
#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"
#include "platform/delay.h"
#include "serial/commands.h"

#include <QLabel>
#include <QTimer>
#include <QProgressBar>

void Panel::Timer1_Timer()
{
    if (Timer1->interval() != PollIntervalMs) // the first beat after a poll: the usual beat again
        Timer1->setInterval(PollIntervalMs);
    if (pollPhase_ != PollPhase::Idle || sequenceBusy_ || ShuttingDown())
        return;
    pollPhase_ = PollPhase::Frame;
    pollTick_.start();
    // Ticks that fall due while this one runs (and all the while a silent meter is waited
    // for) would only be skipped: the timer rests meanwhile and then takes up its beat again,
    // so an idle program is not woken for nothing.
    timer1Resting_ = Timer1->isActive();
    Timer1->stop();

    if (!Comm1.isOpen() && !reopenPort()) {
        endPoll();
        linkDown();
        return;
    }
    pollEpoch_ = lineEpoch_;
    pollAttempts_ = 0;
    sendPoll();
}

void Panel::sendPoll()
{
    Comm1.readAll(); // whatever came late belongs to no poll of ours
    if (!Comm1.write(QByteArray(1, Command::Poll))) {
        endPoll();
        linkError();
        return;
    }
    ++pollsSent_;
    pollSent_.start();
    pollStep_->start(ReplyWaitMs);
}

void Panel::pollStep()
{
    if (ShuttingDown())
        return;
    if (pollPhase_ == PollPhase::Frame)
        readFrame();
    else if (pollPhase_ == PollPhase::Ping)
        pingStep();
}

void Panel::readFrame()
{
    // Another sequence took the line meanwhile: its bytes are not our answer.
    if (pollEpoch_ != lineEpoch_ || sequenceBusy_) {
        endPoll();
        return;
    }
    if (linkLost_ || !Comm1.isOpen()) {
        endPoll();
        linkError();
        return;
    }
    const QByteArray reply = Comm1.readAll();
    if (reply.size() != LiveFrameSize || !IsLiveFrame(reply))
        ++pollsFailed_;
    if (reply.size() != LiveFrameSize && pollAttempts_ <= 5) {
        ++pollAttempts_;
        sendPoll();
        return;
    }
    if (pollAttempts_ > 5) { // six polls failed; the seventh reply is not looked at
        Reconnect();
        return;
    }
    pollAttempts_ = 0;
    if (!IsLiveFrame(reply)) {
        sendPoll(); // a wrongly framed 9-byte reply starts the count afresh
        return;
    }
    showReading(reply);
    endPoll();
}

void Panel::endPoll()
{
    pollPhase_ = PollPhase::Idle;
    pollStep_->stop();
    pollSent_.invalidate();
    if (timer1Resting_ && !ShuttingDown())
        Timer1->start(static_cast<int>(PollIntervalMs - pollTick_.elapsed() % PollIntervalMs));
    timer1Resting_ = false;
}

void Panel::showReading(const QByteArray& frame)
{
    if (linkDown_ || LblComm->text() == QLatin1String("No COM"))
        linkUp();

    Reading& r = state_.CurrentReading;
    DecodeLiveFrame(r, frame);
    ++framesDecoded_;

    Bar->setValue(BarLevel(r, static_cast<std::uint8_t>(frame[2])));
    LblValue->setText(r.Value1);
    LblVal->setText(r.Value2);

    LblDiode->setVisible(r.Diode);
    LblDiodeOhm->setVisible(r.Diode || r.Ohm);
    LblOhm->setVisible(r.Ohm);
    LblOhmK->setVisible(r.Ohm);
    // In resistance mode the K and the ohm sign show the unit.
    LblUnit1->setText(r.Ohm ? QString() : r.Diode ? QStringLiteral("V") : r.Unit1);

    const bool powerFactor = r.Unit2 == QLatin1String("PF");
    LblPF->setVisible(powerFactor);
    LblUnit2->setText(powerFactor ? QString() : r.Unit2);

    LblBT->setVisible(r.LowBattery);
    LblRecord->setVisible(r.Record);
    LblMax->setVisible(r.Max);
    LblMin->setVisible(r.Min);
    LblHold->setVisible(r.Hold);
    LblPPlus->setVisible(r.PPlus);
    LblPMinus->setVisible(r.PMinus);
    LblLeadLag->setText(!r.Power ? QString() : r.Lead ? QStringLiteral("lead") : QStringLiteral("lag"));
    emit readingShown();
}
