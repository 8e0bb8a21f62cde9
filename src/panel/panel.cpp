// The main window's life: construction, start-up on the chosen port, the title toggle of
// the link indicator, and the end of the program when the window closes.
#include "panel/panel.h"

#include "core/appstate.h"
#include "panel/clicklabel.h"
#include "panel/icons.h"
#include "panel/segmentdisplay.h"
#include "platform/delay.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

Panel::Panel(AppState& state, Dialogs& dialogs, Clock& clock, QWidget* parent)
    : QMainWindow(parent), rs232(Comm1, state), state_(state), dialogs_(dialogs), clock_(clock)
{
    // The title is also what a screen reader hears, the code that a click on LblComm adds too.
    setWindowTitle(baseTitle());

    buildToolbar();
    rs232.setToolbar(Toolbar1);

    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    grid->addWidget(buildDisplay(), 0, 0);
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(buildButtons());
    rightColumn->addWidget(buildSamplingPanel());
    rightColumn->addStretch();
    grid->addWidget(right, 0, 1, 2, 1);
    grid->addWidget(buildRecordingStrip(), 1, 0);
    setCentralWidget(central);

    Timer1 = new QTimer(this);
    Timer1->setInterval(PollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &Panel::Timer1_Timer);
    pollStep_ = new QTimer(this);
    pollStep_->setSingleShot(true);
    pollStep_->setTimerType(Qt::PreciseTimer); // the meter's 0.2 s, not a coarse timer's 0.19-0.21
    connect(pollStep_, &QTimer::timeout, this, &Panel::pollStep);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &Panel::Timer2_Timer);
    Timer2->start();

    // The port closes itself on a line failure; the poll finds out at its next step.
    connect(&Comm1, &SerialPort::lost, this, [this] { linkLost_ = true; });
}

Panel::~Panel() = default;

bool Panel::Form_Load()
{
    move(0, 0);
    if (!Comm1.open(state_.ComPort)) {
        QString detail = Comm1.failureReason();
        if (!Comm1.failureHint().isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + Comm1.failureHint();
        if (detail.isEmpty())
            detail = QStringLiteral("COM%1 is not a serial port of this computer.").arg(state_.ComPort);
        dialogs_.message(this, QStringLiteral("No device found, try again!"), QString(), Dialogs::Icon::None, false,
                         detail);
        return false;
    }
    linkLost_ = false;
    LblComm->setText(comText());
    state_.SampleInterval = 2;
    LblSample->setText(QStringLiteral("2 sec"));
    setPollTimer(true);
    return true;
}

void Panel::LblComm_Click()
{
    const QString title = windowTitle();
    setWindowTitle(title.contains(QStringLiteral("0663384")) ? baseTitle()
                                                             : title + QStringLiteral("   0663384"));
}

void Panel::Timer2_Timer()
{
    if (sampleTick)
        sampleTick();
}

void Panel::LblSample_Click()
{
    if (sampleLabelClick)
        sampleLabelClick();
}

void Panel::setSaveButtonRecording(bool recording)
{
    QAction* save = ToolbarButtons.value(QStringLiteral("Save"));
    if (!save)
        return;
    save->setIcon(PanelArt::toolbarPicture(recording ? 10 : 1));
    const QString tip = recording ? QStringLiteral("Stop Recording") : QStringLiteral("Save As");
    save->setToolTip(tip);
    save->setText(tip);
}

void Panel::stopTimers()
{
    setPollTimer(false);
    Timer2->stop();
    ++lineEpoch_;
}

void Panel::startTimers()
{
    setPollTimer(true);
    Timer2->start();
}

void Panel::setPollTimer(bool on)
{
    timer1Resting_ = false; // a poll that rests the timer leaves it as set here
    if (on)
        Timer1->start(PollIntervalMs);
    else
        Timer1->stop();
}

void Panel::closeEvent(QCloseEvent* event)
{
    // Wake every waiting sequence first: each of them sees Closing and ends untouched.
    BeginShutdown();
    Timer1->stop();
    Timer2->stop();
    // A poll whose answer is still due ends here: nothing of it runs after the port is gone.
    pollStep_->stop();
    pollPhase_ = PollPhase::Idle;
    Comm1.close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    event->accept();
    if (quitOnClose_)
        QCoreApplication::quit();
}
