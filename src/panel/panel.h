// The main window: a picture of the meter's display kept current by the live poll, the
// toolbar and buttons that start every other function, and the one serial port of the
// program. Controls are public members under their own names so that the windows built
// on the panel (recording, lists, graphs, logger) can read and wire to them.
#pragma once

#include "platform/serialport.h"
#include "serial/rs232.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QString>

#include <functional>

class Clock;
class ClickLabel;
class Dialogs;
class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolBar;
class SegmentDisplay;
struct AppState;

class Panel : public QMainWindow {
    Q_OBJECT
public:
    Panel(AppState& state, Dialogs& dialogs, Clock& clock, QWidget* parent = nullptr);
    ~Panel() override;

    static QString baseTitle() { return QStringLiteral("Panel   V7.2"); }

    // Start-up once the window is shown: opens the chosen port and starts the live poll.
    // False (after telling the user) when the port cannot be opened; the program then ends.
    bool Form_Load();

    // The live poll, run by Timer1 every 150 ms: sends the poll byte; the answer is read from a
    // single-shot timer 0.2 s later, so nothing waits inside the handler.
    void Timer1_Timer();
    // The one-second sample tick, run by Timer2: hands over to the recording.
    void Timer2_Timer();

    // Takes over from the poll when the meter is silent: "No COM", the buttons that need the
    // meter off, the recording ended; then a ping every 0.2 s, from the poll's own timer, until
    // bytes come back. Returns at once; the tick ends when the meter answers.
    void Reconnect();

    // Toolbar and buttons.
    void Toolbar1_ButtonClick(const QString& key);
    void CmdOpen_Click();
    void CmdSaveStop_Click();
    void CmdSampling_Click();
    void CmdMemory_Click();
    void CmdTimeSet_Click();
    void CmdList_Click();
    void CmdGraph_Click();
    void CmdSamplingOK_Click();
    void LblComm_Click();
    void LblSample_Click(); // the PC sampling interval, typed in

    // The toolbar's "Save" button: picture 10 and "Stop Recording" while recording, else
    // picture 1 and "Save As".
    void setSaveButtonRecording(bool recording);

    // Switch both timers off before a sequence that talks to the meter, on again after it.
    // A poll tick that was waiting when a sequence started ends without reading the line.
    void stopTimers();
    void startTimers();
    // The live poll's timer alone (a printout stops it while it prints).
    void setPollTimer(bool on);
    static constexpr int PollIntervalMs = 150;

    // Whether closing the window also quits the application (tests keep it running).
    void setQuitOnClose(bool quit) { quitOnClose_ = quit; }

    // The line for a sequence other than the poll (ID code, sampling time, logger, clock):
    // false while another sequence has it, or when the program closes meanwhile. Taking it
    // stops the live poll, and the sample tick too unless keepSampleTick; releasing it starts
    // both again. A poll byte sent less than 0.2 s before is given the rest of that time (the
    // window's events go on) so that its answer cannot fall into the sequence's first reply.
    bool takeLine(bool keepSampleTick = false);
    void releaseLine();

    // After a sequence that wrote its own text into LblComm or switched Memory and Time Set
    // off: both as the link really is, "No COM" with the two buttons off while the meter is
    // taken to be gone, else "COM<n>" with them on.
    void showLinkState();

    bool pollInProgress() const { return pollPhase_ != PollPhase::Idle; }
    bool sequenceInProgress() const { return sequenceBusy_; }
    qint64 framesDecoded() const { return framesDecoded_; }
    // Poll bytes and pings sent, and those that brought no live frame, since the panel opened.
    qint64 pollsSent() const { return pollsSent_; }
    qint64 pollsFailed() const { return pollsFailed_; }

    // Hand-overs to the windows and routines built on the panel; an empty hook does nothing.
    std::function<void()> onLinkLost;         // the link is lost: end a recording, close live windows
    std::function<void()> openRealTimeList;   // after the list state is set
    std::function<void()> openRealTimeGraph;  // after the graph state and limits are set
    std::function<void(bool fromToolbar)> saveCommand; // start or stop a recording
    std::function<void(bool fromToolbar)> openCommand; // open a data file
    std::function<void()> rtcCommand;        // the clock window (stops and restarts the timers itself)
    std::function<void()> timeSetCommand;    // set the meter's clock
    std::function<void()> memoryCommand;     // logger download
    std::function<void()> pcSamplingCommand; // PC sampling interval from the sampling panel
    std::function<void()> sampleTick;        // the one-second sample tick
    std::function<void()> sampleLabelClick;  // a click on LblSample

    // The serial link.
    SerialPort Comm1;
    Rs232 rs232;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // The meter's display.
    SegmentDisplay* LblValue = nullptr;
    SegmentDisplay* LblVal = nullptr;
    QLabel* LblUnit1 = nullptr;
    QLabel* LblUnit2 = nullptr;
    QLabel* LblPF = nullptr;
    QLabel* LblOhm = nullptr;
    QLabel* LblOhmK = nullptr;
    QLabel* LblDiode = nullptr;
    QLabel* LblDiodeOhm = nullptr;
    QLabel* LblHold = nullptr;
    QLabel* LblMax = nullptr;
    QLabel* LblMin = nullptr;
    QLabel* LblRecord = nullptr;
    QLabel* LblBT = nullptr;
    QLabel* LblPPlus = nullptr;
    QLabel* LblPMinus = nullptr;
    QLabel* LblLeadLag = nullptr;
    QProgressBar* Bar = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr;
    ClickLabel* LblComm = nullptr;
    QLabel* LblName = nullptr;
    QLabel* LblAC = nullptr;
    QLabel* LblDC = nullptr;

    // Toolbar and buttons.
    QToolBar* Toolbar1 = nullptr;
    QMap<QString, QAction*> ToolbarButtons; // by key: "Save", "Open", ... "Erase"
    QPushButton* CmdOpen = nullptr;
    QPushButton* CmdSaveStop = nullptr;
    QPushButton* CmdSampling = nullptr;
    QPushButton* CmdMemory = nullptr;
    QPushButton* CmdTimeSet = nullptr;
    QPushButton* CmdList = nullptr;
    QPushButton* CmdGraph = nullptr;

    // Recording strip.
    QLabel* LblTime = nullptr;
    QLabel* LblCount = nullptr;
    QLabel* LblRecording = nullptr;
    QLabel* LblFileName = nullptr;
    ClickLabel* LblSample = nullptr;

    // Sampling panel.
    QFrame* PicSampling = nullptr;
    QGroupBox* FrameIntv = nullptr;
    QRadioButton* OptMeter = nullptr;
    QRadioButton* OptPC = nullptr;
    QPushButton* CmdSamplingOK = nullptr;

signals:
    // A good frame has just been shown on the panel.
    void readingShown();
    // The panel has just shown "No COM": the meter is silent or its line failed.
    void linkWentDown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout (panel.cpp, panellayout.cpp).
    QWidget* buildDisplay();
    QWidget* buildButtons();
    QWidget* buildRecordingStrip();
    QWidget* buildSamplingPanel();
    void buildToolbar();

    // Live poll (livepoll.cpp). A tick runs in steps of pollStep_: Frame sends the poll byte
    // and reads the answer at the next step; Ping (Reconnect) pings a silent meter until bytes
    // come back. Timer1 rests from the start of a tick to its end.
    enum class PollPhase { Idle, Frame, Ping };
    void sendPoll();
    void pollStep();
    void readFrame();
    void endPoll();
    void showReading(const QByteArray& frame);

    // Link recovery (reconnect.cpp).
    void ping();
    void pingStep();
    bool reopenPort();
    void linkError();
    void linkDown(); // "No COM"; the first time: buttons that need the meter off, onLinkLost
    void linkUp();   // "COM<n>" and those buttons on again
    QString comText() const;
    void setLinkButtonsEnabled(bool enabled);

    // Commands that talk to the meter (commands.cpp, meterparams.cpp).
    void IdCode();
    void MeterSamplingTime();

    AppState& state_;
    Dialogs& dialogs_;
    Clock& clock_;

    bool quitOnClose_ = true;
    PollPhase pollPhase_ = PollPhase::Idle;
    QTimer* pollStep_ = nullptr; // single-shot: the poll's answer is due, or the next ping
    static constexpr int ReplyWaitMs = 200; // the meter's time to answer a poll byte
    int pollAttempts_ = 0;       // failed polls in this tick
    int pollEpoch_ = 0;          // lineEpoch_ when this tick began
    bool firstPing_ = false;     // the next Ping step sends the first ping, and looks at nothing
    bool pingSent_ = false;      // the last Ping step sent a ping, so the next one looks for its answer
    QElapsedTimer pollTick_;     // since this tick began: Timer1 takes up its beat from it
    QElapsedTimer pollSent_;     // since the last poll byte or ping of this tick went out
    QElapsedTimer sinceResolve_; // since the COM number was last resolved while pinging
    bool timer1Resting_ = false; // the running poll stopped Timer1 and starts it again
    bool sequenceBusy_ = false;
    bool linkLost_ = false;   // SerialPort reported a failure since the port was opened
    bool linkDown_ = false;   // "No COM": the meter is silent or its line failed
    QElapsedTimer lastReopen_; // the last failed attempt to open the port again
    static constexpr qint64 ReopenIntervalMs = 1000;
    int lineEpoch_ = 0;       // advanced by every sequence that takes the line from the poll
    qint64 framesDecoded_ = 0;
    qint64 pollsSent_ = 0;
    qint64 pollsFailed_ = 0;
};
