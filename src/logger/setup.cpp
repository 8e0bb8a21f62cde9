// The clock dialog. Its tick reads the meter's clock with "C" while the meter's time is
// switched on; "Set Meter Time To System Time" runs the "D" handshake (see clockexchange.h).
// The tick and the setting never overlap: the busy flag stops the tick, and a setting asked
// for while a tick waits on the meter runs when that tick is done.
#include "logger/setup.h"

#include "core/appstate.h"
#include "logger/clockbytes.h"
#include "logger/clockexchange.h"
#include "panel/clicklabel.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/valuelabel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

Setup::Setup(AppState& state, Dialogs& dialogs, const Clock& clock, Panel& panel)
    : QDialog(&panel), state_(state), dialogs_(dialogs), clock_(clock), panel_(&panel)
{
    setObjectName(QStringLiteral("Setup"));
    setWindowTitle(QStringLiteral("Setup"));
    setAccessibleName(QStringLiteral("Setup"));
    setModal(true);

    FrameTime = new QGroupBox(QStringLiteral("Time"), this);
    FrameTime->setObjectName(QStringLiteral("FrameTime"));
    FrameTime->setAccessibleName(QStringLiteral("Time"));
    LblPCTime = new ClickLabel(QStringLiteral("PC System Time"), FrameTime);
    LblPCTime->setObjectName(QStringLiteral("LblPCTime"));
    DescribeValueLabel(LblPCTime, QStringLiteral("PC System Time; click to show or hide it"));
    LblPCTime->setToolTip(QStringLiteral("Click to show or hide the PC's time"));
    LblMeterTime = new ClickLabel(QStringLiteral("Meter Time"), FrameTime);
    LblMeterTime->setObjectName(QStringLiteral("LblMeterTime"));
    DescribeValueLabel(LblMeterTime, QStringLiteral("Meter Time; click to show or hide it"));
    LblMeterTime->setToolTip(QStringLiteral("Click to show or hide the meter's time"));
    for (ClickLabel* l : {LblPCTime, LblMeterTime}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
    }
    CmdSetTime = new QPushButton(QStringLiteral("Set Meter Time To System Time"), FrameTime);
    CmdSetTime->setObjectName(QStringLiteral("CmdSetTime"));
    CmdSetTime->setAccessibleName(CmdSetTime->text());
    CmdSetTime->setAutoDefault(false);
    CmdExit = new QPushButton(QStringLiteral("Exit"), FrameTime);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    CmdExit->setAccessibleName(CmdExit->text());
    CmdExit->setAutoDefault(false);

    connect(LblPCTime, &ClickLabel::clicked, this, &Setup::LblPCTime_Click);
    connect(LblMeterTime, &ClickLabel::clicked, this, &Setup::LblMeterTime_Click);
    connect(CmdSetTime, &QPushButton::clicked, this, &Setup::CmdSetTime_Click);
    connect(CmdExit, &QPushButton::clicked, this, &Setup::CmdExit_Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Setup::Timer1_Timer);
}

Setup::~Setup() = default;

void Setup::Form_Load()
{
    // The frame's controls at their places (twips, within the frame), the PC's time on top.
    const int width = std::max(Twips(2775), CmdSetTime->sizeHint().width());
    LblPCTime->setGeometry(0, Twips(480), width + 2 * Twips(120), Twips(285));
    LblMeterTime->setGeometry(0, Twips(840), width + 2 * Twips(120), Twips(285));
    PlaceInTwips(CmdSetTime, 120, 1200, 2775, 375);
    CmdSetTime->resize(width, CmdSetTime->height());
    PlaceInTwips(CmdExit, 600, 1680, 1815, 375);
    CmdExit->move(Twips(120) + (width - CmdExit->width()) / 2, CmdExit->y());
    FrameTime->setGeometry(Twips(120), Twips(120), width + 2 * Twips(120),
                           std::max(Twips(2175), CmdExit->geometry().bottom() + Twips(120)));
    setFixedSize(FrameTime->geometry().right() + Twips(120), FrameTime->geometry().bottom() + Twips(120));

    // Centred over the main window, 1000 twips below its top edge.
    if (panel_) {
        const QRect main = panel_->frameGeometry();
        move(main.left() + (main.width() - frameGeometry().width()) / 2, main.top() + Twips(1000));
    }
    meterShown_ = false;
    pcShown_ = false;
    Timer1->start();
}

void Setup::Timer1_Timer()
{
    if (busy_ || ticking_ || unloaded_)
        return;
    ticking_ = true;
    const QPointer<Setup> self(this);
    QString failure;
    if (!meterShown_) {
        LblMeterTime->setText(QStringLiteral("Meter Time"));
    } else if (panel_) {
        const ClockExchange clock = ReadMeterClock(panel_->Comm1);
        if (clock.result == Rs232::Result::Closing || !self)
            return;
        if (clock.result == Rs232::Result::Ok) {
            LblMeterTime->setText(ClockText(clock.bytes, u" "));
        } else {
            // Stop asking until the user switches the meter's time on again.
            meterShown_ = false;
            LblMeterTime->setText(QStringLiteral("Meter Time"));
            failure = clock.message;
        }
    }
    LblPCTime->setText(pcShown_ ? PcClockText(clock_.now()) : QStringLiteral("PC System Time"));
    ticking_ = false;
    if (closePending_) {
        close();
        return;
    }

    if (!failure.isEmpty()) {
        dialogs_.message(this, failure);
        if (!self || ShuttingDown())
            return;
    }
    if (setPending_) {
        setPending_ = false;
        CmdSetTime_Click();
    }
}

void Setup::LblMeterTime_Click() { meterShown_ = !meterShown_; }

void Setup::LblPCTime_Click() { pcShown_ = !pcShown_; }

void Setup::CmdSetTime_Click()
{
    if (busy_)
        return;
    if (ticking_) { // the tick has the line: set the clock once it is done
        setPending_ = true;
        return;
    }
    busy_ = true;
    Timer1->stop();
    if (state_.CurrentReading.Record || !panel_) { // the meter is logging: its clock stays
        busy_ = false;
        Timer1->start();
        return;
    }
    CmdSetTime->setEnabled(false);
    CmdExit->setEnabled(false);
    const QPointer<Setup> self(this);
    const ClockExchange set = SetMeterClock(panel_->Comm1, clock_);
    if (set.result == Rs232::Result::Closing || !self)
        return;
    CmdSetTime->setEnabled(true);
    CmdExit->setEnabled(true);
    busy_ = false;
    Timer1->start();
    if (set.result != Rs232::Result::Ok)
        dialogs_.message(this, set.message);
}

void Setup::CmdExit_Click()
{
    if (busy_)
        return;
    Timer1->stop();
    close();
}

void Setup::reject()
{
    if (busy_ && !ShuttingDown())
        return;
    close();
}

void Setup::closeEvent(QCloseEvent* event)
{
    if (!ShuttingDown()) {
        if (busy_) { // "Exit" is refused while the handshake runs
            event->ignore();
            return;
        }
        if (ticking_) { // the dialog hides now and closes when the tick's read is done
            hide();
            closePending_ = true;
            event->ignore();
            return;
        }
    }
    Form_Unload();
    event->accept();
}

void Setup::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    // The main window's poll and sample tick run again, unless the program is closing.
    if (panel_ && !ShuttingDown())
        panel_->releaseLine();
}
