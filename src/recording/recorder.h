// The PC recording: the one-second sample tick that reads the main window's display captions
// into a record line, writes it to the data file and feeds it to the real-time list; starting
// and stopping a recording; and the PC sampling time.
//
// The recorder does not know the main window or the list window: it is handed the labels and
// buttons it uses and a few hooks for the rest (toolbar picture, list rows, list dump).
#pragma once

#include "recording/recordingfile.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <utility>

struct AppState;
class Clock;
class Dialogs;

struct RecorderControls {
    QPointer<QLabel> LblValue;     // main display caption, read at every sample
    QPointer<QLabel> LblVal;       // second display caption, read at every sample
    QPointer<QLabel> LblTime;      // time of the last sample
    QPointer<QLabel> LblCount;     // records written
    QPointer<QLabel> LblRecording; // "Rec", shown while recording
    QPointer<QLabel> LblFileName;  // title of the recording's file
    QPointer<QLabel> LblSample;    // "<n> sec"
    QPointer<QPushButton> CmdSaveStop;
    QPointer<QWidget> PicSampling; // the sampling panel
    QPointer<QWidget> parent;      // parent of the dialogs

    // The two display texts a sample records. Unset: the captions of LblValue and LblVal.
    // The command line, which has no labels, hands in the decoded reading's texts.
    std::function<std::pair<QString, QString>()> displayTexts;

    // The toolbar key "Save" shows the recording picture (true) or the idle one (false).
    std::function<void(bool recording)> setToolbarSave;
    // Appends "<n><TAB><record text>" to the real-time list, scrolling it down by one row first
    // when scrollDown is set.
    std::function<void(const QString& rowText, bool scrollDown)> appendListRow;
    // Writes the real-time list to path and starts the list afresh; false (and the system's
    // reason in *error) when the file cannot be written, the list then keeps its rows.
    std::function<bool(const QString& path, QString* error)> dumpList;
    // Closes the real-time list window.
    std::function<void()> closeList;
    // Switches the live poll and the sample timer on.
    std::function<void()> timersOn;
};

class Recorder {
public:
    enum class Trigger { Button, Toolbar, Other };

    Recorder(AppState& state, Clock& clock, Dialogs& dialogs, RecorderControls controls);
    ~Recorder();

    // The sample tick, once a second.
    void Timer2_Timer();

    // CmdSaveStop and the toolbar key "Save": start a recording when none runs, else stop it.
    void CmdSaveStop_Click();
    void toolbarSave();
    void startFromButton();
    void startFromToolbar();

    // Ends the running recording: the file is closed and complete. Trigger::Toolbar gives the
    // toolbar its idle picture and leaves CmdSaveStop alone; Trigger::Button sets CmdSaveStop
    // "Save As" and leaves the toolbar alone; Trigger::Other (another command, a change of
    // function, a failed file) sets both back to idle.
    void StopRecording(Trigger trigger = Trigger::Other);
    // The meter stopped answering: ends the recording and disables CmdSaveStop until the link
    // is back.
    void stopForLinkLoss();

    // CmdSamplingOK with "PC Sampling Rate" chosen, and a click on LblSample.
    void pcSamplingFromPanel();
    void LblSample_Click();

private:
    void start(Trigger trigger);
    void saveDialog();
    void recordSample(const QString& recordText);
    void feedList(const QString& recordText);
    void reportCloseFailure();
    void stopAfterFailure(const QString& what, const QString& fileName, const QString& reason);
    void showSampleInterval(int seconds);
    void refuseSampling();
    bool unitsDifferFrom(const QString& unit1, const QString& unit2) const;

    AppState& state_;
    Clock& clock_;
    Dialogs& dialogs_;
    RecorderControls c_;
    RecordingFile file_;
    bool inTick_ = false;
};
