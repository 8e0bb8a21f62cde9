// The data logger's commands on the main window: the download of the logger memory into the
// Memory window, opening a data set into DataList, the clock dialog and the quick clock
// setting. Owns the windows it opens (through guarded pointers: each may be closed at any time
// by the user or the program).
#pragma once

#include "recording/listwindow.h"

#include <QObject>
#include <QPointer>

class Clock;
class Dialogs;
class Memory;
class Panel;
class Setup;
struct AppState;

class Logger : public QObject {
    Q_OBJECT
public:
    Logger(AppState& state, Dialogs& dialogs, const Clock& clock, Panel& panel, ListHooks dataListHooks);
    ~Logger() override;

    // The download: "Y" status, the Memory window, "U" transfer, one row per data set.
    void CmdMemory_Click();
    // Sets the meter's clock to the PC's at once, without a dialog.
    void CmdTimeSet_Click();
    // The toolbar key "RTC": the modal Setup dialog.
    void openSetup();
    // Opens data set k of the downloaded image in DataList; 0 or a set that cannot be read takes
    // the failure path (the poll runs again, nothing else changes).
    void openSet(int setNumber);
    // The link is lost: the Memory window closes.
    void closeMemory();

    Memory* memory() const;
    DataList* dataList() const;
    Setup* setup() const;
    bool downloading() const { return downloading_; }

    // How long the transfer waits for the next byte before it gives up (seconds).
    void setIdleBound(double seconds) { idleBound_ = seconds; }
    // The pause after a transfer before the poll runs again (the meter settles; 3 s).
    void setSettleSeconds(double seconds) { settle_ = seconds; }
    // How long the last transfer took, from sending "U" to its last byte (ms; -1 for none).
    qint64 lastTransferMs() const { return transferMs_; }

private:
    enum class End { Done, Failed, Closing };
    End download();
    void listSets(const QByteArray& data);
    void openMemoryWindow(int endAddress);

    AppState& state_;
    Dialogs& dialogs_;
    const Clock& clock_;
    Panel& panel_;
    ListHooks dataListHooks_;
    QPointer<Memory> memory_;
    QPointer<DataList> dataList_;
    QPointer<Setup> setup_;
    bool downloading_ = false;
    bool timeSetting_ = false;
    bool cancelled_ = false; // the running transfer was stopped by the window's Cancel
    double idleBound_ = 3.0;
    double settle_ = 3.0;
    QString failure_; // the message for a download that ended early
    qint64 transferMs_ = -1;
};
