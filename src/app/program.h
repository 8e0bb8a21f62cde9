// The running program once a port is chosen: the main window and the windows and routines
// built on it (recording, the list windows, the open command), wired together.
#pragma once

#include "recording/filetransfer.h"
#include "recording/listwindow.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Clock;
class Dialogs;
class FileListSlot;
class ListPlot;
class Logger;
class Panel;
class RealTimeSLM;
class Recorder;
struct AppState;

class Program : public QObject {
    Q_OBJECT
public:
    Program(AppState& state, Dialogs& dialogs, Clock& clock);
    ~Program() override;

    Panel& panel() { return *panel_; }
    Recorder& recorder() { return *recorder_; }
    Logger& logger() { return *logger_; }
    RealTimeList* realTimeList() const { return realTimeList_; }
    FileList* fileList() const;
    RealTimeSLM* realTimeGraph() const;
    ListPlot* listPlot() const;

private:
    ListHooks listHooks();
    void openRealTimeList();
    bool dumpRealTimeList(const QString& path, QString* error);
    void openDataFile(bool fromToolbar);
    void openRealTimeGraph();
    void openPlot();

    AppState& state_;
    Dialogs& dialogs_;
    Clock& clock_;
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<FileListSlot> fileLists_;
    std::unique_ptr<Logger> logger_;
    FileDialogSetup cmd1_; // the main window's file dialog: keeps the filter it last had
    QPointer<RealTimeList> realTimeList_;
    QPointer<RealTimeSLM> graph_;
    QPointer<ListPlot> plot_;
};
