// The Setup dialog: the PC's time above the meter's, each shown once a click on its label has
// switched it on and refreshed every second, and "Set Meter Time To System Time". Modal; while
// it is open the main window's timers stand still and the dialog alone uses the line, which it
// hands back to the live poll when it closes.
#pragma once

#include <QDialog>
#include <QPointer>

class Clock;
class ClickLabel;
class Dialogs;
class Panel;
class QGroupBox;
class QPushButton;
class QTimer;
struct AppState;

class Setup : public QDialog {
    Q_OBJECT
public:
    // The caller has taken the line from the poll (Panel::takeLine); the dialog releases it.
    Setup(AppState& state, Dialogs& dialogs, const Clock& clock, Panel& panel);
    ~Setup() override;

    void Form_Load();
    void Timer1_Timer();
    void LblMeterTime_Click();
    void LblPCTime_Click();
    void CmdSetTime_Click();
    void CmdExit_Click();

    bool busy() const { return busy_; }

    QTimer* Timer1 = nullptr;
    QGroupBox* FrameTime = nullptr;
    QPushButton* CmdExit = nullptr;
    QPushButton* CmdSetTime = nullptr;
    ClickLabel* LblMeterTime = nullptr;
    ClickLabel* LblPCTime = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape: the same as the window's close control

private:
    void Form_Unload();

    AppState& state_;
    Dialogs& dialogs_;
    const Clock& clock_;
    QPointer<Panel> panel_;
    bool meterShown_ = false; // LblMeterTime shows the meter's time
    bool pcShown_ = false;    // LblPCTime shows the PC's time
    bool busy_ = false;       // the set-time handshake runs
    bool ticking_ = false;    // a refresh tick waits for the meter
    bool setPending_ = false; // "Set" was pressed during a tick: runs when the tick ends
    bool closePending_ = false; // closed while a tick waited: closes when the tick ends
    bool unloaded_ = false;
};
