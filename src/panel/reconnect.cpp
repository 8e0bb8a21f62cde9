// Losing and finding the meter again. A silent meter is pinged with " " every 0.2 s, from the
// poll's own single-shot timer, until bytes come back; a failed line (hang-up, adapter pulled)
// closes the port, and the user's port is opened again as soon as its device is back, so the
// panel recovers by itself.
#include "panel/panel.h"

#include "core/appstate.h"
#include "panel/clicklabel.h"
#include "platform/portmap.h"
#include "serial/commands.h"

#include <QPushButton>
#include <QTimer>

QString Panel::comText() const { return QStringLiteral("COM%1").arg(state_.ComPort); }

bool Panel::reopenPort()
{
    if (Comm1.isOpen())
        Comm1.close();
    // Looking for a device that is not there scans the system's ports (a few ms): once a
    // second is soon enough to notice a re-plugged adapter.
    if (lastReopen_.isValid() && lastReopen_.elapsed() < ReopenIntervalMs)
        return false;
    lastReopen_.start();
    if (!Comm1.open(state_.ComPort))
        return false;
    lastReopen_.invalidate();
    linkLost_ = false;
    return true;
}

void Panel::linkError()
{
    if (Comm1.isOpen())
        Comm1.close();
    reopenPort();
    linkDown();
}

void Panel::linkDown()
{
    LblComm->setText(QStringLiteral("No COM"));
    if (linkDown_)
        return;
    // A failed line ends a recording as a silent meter does: the panel would only repeat
    // its last reading into the file.
    linkDown_ = true;
    setLinkButtonsEnabled(false);
    emit linkWentDown();
    if (onLinkLost)
        onLinkLost();
}

void Panel::linkUp()
{
    LblComm->setText(comText());
    linkDown_ = false;
    setLinkButtonsEnabled(true);
    CmdSaveStop->setEnabled(true);
}

void Panel::showLinkState()
{
    LblComm->setText(linkDown_ ? QStringLiteral("No COM") : comText());
    for (QPushButton* b : {CmdTimeSet, CmdMemory})
        b->setEnabled(!linkDown_);
}

void Panel::setLinkButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {CmdList, CmdGraph, CmdTimeSet, CmdMemory})
        b->setEnabled(enabled);
}

void Panel::Reconnect()
{
    pollPhase_ = PollPhase::Ping;
    setLinkButtonsEnabled(false);
    LblComm->setText(QStringLiteral("No COM"));
    linkDown_ = true;
    sinceResolve_.start();
    // The first ping goes out as soon as the event loop runs again: after the link-lost hook,
    // and without waiting for a message box that ending the recording may show.
    firstPing_ = true;
    pingSent_ = false;
    pollStep_->start(0);
    emit linkWentDown();
    if (onLinkLost)
        onLinkLost();
}

void Panel::pingStep()
{
    // The bytes are left for the next poll, which discards them. While another sequence (ID
    // code, sampling time) has the line, its bytes are its own.
    if (!firstPing_ && !sequenceBusy_ && !linkLost_ && Comm1.isOpen() && Comm1.bytesWaiting() > 0) {
        linkUp();
        endPoll();
        return;
    }
    if (pingSent_)
        ++pollsFailed_; // the last ping went unanswered
    firstPing_ = false;
    ping();
}

void Panel::ping()
{
    // The COM number may lead to another device by now: a virtual meter started again, an
    // adapter back under another name, or a port-map entry added after the port fell back to a
    // system port. Follow it rather than ping a device that no longer stands for it.
    if (Comm1.isOpen() && sinceResolve_.elapsed() >= ReopenIntervalMs) {
        sinceResolve_.restart();
        if (ResolveComPort(state_.ComPort).device != Comm1.device())
            Comm1.close();
    }
    if (linkLost_ || !Comm1.isOpen())
        reopenPort();
    pingSent_ = Comm1.isOpen() && !sequenceBusy_;
    if (pingSent_) {
        Comm1.write(QByteArray(1, Command::Poll));
        ++pollsSent_;
        pollSent_.start();
    }
    pollStep_->start(ReplyWaitMs);
}
