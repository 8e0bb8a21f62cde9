// The live poll: every tick of Timer1 sends the poll byte " " and expects the meter's
// 9-byte live frame (0x02 ... 0x03) 0.2 s later, then copies the decoded reading onto the
// panel. Six failed polls and a seventh hand over to Reconnect. A tick never runs twice at
// once: a tick that falls due while one waits is skipped.
#include "panel/panel.h"

#include "core/appstate.h"
#include "meter/reading.h"
#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"
#include "platform/delay.h"
#include "serial/commands.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QProgressBar>

void Panel::Timer1_Timer()
{
    if (Timer1->interval() != PollIntervalMs) // the first beat after a poll: the usual beat again
        Timer1->setInterval(PollIntervalMs);
    if (pollBusy_ || sequenceBusy_ || ShuttingDown())
        return;
    pollBusy_ = true;
    QElapsedTimer tick;
    tick.start();
    // Ticks that fall due while this one waits (and all the while a silent meter is waited
    // for) would only be skipped: the timer rests meanwhile and then takes up its beat again,
    // so an idle program is not woken for nothing.
    timer1Resting_ = Timer1->isActive();
    Timer1->stop();
    LivePoll();
    pollBusy_ = false;
    if (timer1Resting_ && !ShuttingDown())
        Timer1->start(static_cast<int>(PollIntervalMs - tick.elapsed() % PollIntervalMs));
    timer1Resting_ = false;
}

Panel::TickEnd Panel::LivePoll()
{
    if (!Comm1.isOpen() && !reopenPort()) {
        linkDown();
        return TickEnd::LinkError;
    }

    const int epoch = lineEpoch_;
    int attempts = 0;
    for (;;) {
        Comm1.readAll(); // whatever came late belongs to no poll of ours
        if (!Comm1.write(QByteArray(1, Command::Poll))) {
            linkError();
            return TickEnd::LinkError;
        }
        if (Delay(0.2, DelayInput::Defer) == DelayResult::Closing)
            return TickEnd::Closing;
        // Another sequence took the line while we waited: its bytes are not our answer.
        if (epoch != lineEpoch_ || sequenceBusy_)
            return TickEnd::Yielded;
        if (linkLost_ || !Comm1.isOpen()) {
            linkError();
            return TickEnd::LinkError;
        }
        const QByteArray reply = Comm1.readAll();
        if (reply.size() != LiveFrameSize && attempts <= 5) {
            ++attempts;
            continue;
        }
        if (attempts > 5) // six polls failed; the seventh reply is not looked at
            return Reconnect() ? TickEnd::Reconnected : TickEnd::Closing;
        attempts = 0;
        if (!IsLiveFrame(reply))
            continue; // a wrongly framed 9-byte reply starts the count afresh
        showReading(reply);
        return TickEnd::Shown;
    }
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
