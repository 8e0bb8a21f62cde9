/*
 * Owns the main panel and connects it to the recorder, the file-list slot and the logger. It does
 * so by filling the panel's command callbacks and the hook sets handed to those parts. Every
 * callback captures this, so each is valid only while the Program lives. The real-time list,
 * real-time graph and plot windows are made on demand with the panel as parent, delete themselves
 * when closed, and are deleted by the destructor if still open.
 */
#include "app/program.h"

#include "core/appstate.h"
#include "graphs/listplot.h"
#include "graphs/realtimeslm.h"
#include "logger/logger.h"
#include "panel/clicklabel.h"
#include "panel/panel.h"
#include "panel/segmentdisplay.h"
#include "recording/loaddatafile.h"
#include "recording/recorder.h"

#include <QTimer>

Program::Program(AppState& state, Dialogs& dialogs, Clock& clock)
    : state_(state), dialogs_(dialogs), clock_(clock), panel_(std::make_unique<Panel>(state, dialogs, clock))
{
    Panel& p = *panel_;

    RecorderControls controls;
    controls.LblValue = p.LblValue;
    controls.LblVal = p.LblVal;
    controls.LblTime = p.LblTime;
    controls.LblCount = p.LblCount;
    controls.LblRecording = p.LblRecording;
    controls.LblFileName = p.LblFileName;
    controls.LblSample = p.LblSample;
    controls.CmdSaveStop = p.CmdSaveStop;
    controls.PicSampling = p.PicSampling;
    controls.parent = &p;
    controls.setToolbarSave = [this](bool recording) { panel_->setSaveButtonRecording(recording); };
    // The second argument is ignored, and rows are dropped while no real-time list is open.
    controls.appendListRow = [this](const QString& rowText, bool) {
        if (realTimeList_)
            realTimeList_->appendRecord(rowText);
    };
    controls.dumpList = [this](const QString& path, QString* error) { return dumpRealTimeList(path, error); };
    controls.closeList = [this] {
        if (realTimeList_)
            realTimeList_->close();
    };
    controls.timersOn = [this] { panel_->startTimers(); };
    recorder_ = std::make_unique<Recorder>(state, clock, dialogs, controls);

    fileLists_ = std::make_unique<FileListSlot>(state, dialogs, &p, listHooks());

    p.sampleTick = [this] { recorder_->Timer2_Timer(); };
    p.sampleLabelClick = [this] { recorder_->LblSample_Click(); };
    p.pcSamplingCommand = [this] { recorder_->pcSamplingFromPanel(); };
    // The filter pair is written only when no recording runs, that is, when the command starts
    // one. openDataFile later passes the same cmd1_ to LoadDataFile.
    p.saveCommand = [this](bool fromToolbar) {
        // A start shows the save dialog on the main window's file dialog, which keeps that
        // filter for the next "Open File".
        if (!state_.Recording)
            cmd1_ = {DataFileFilter, 2};
        if (fromToolbar)
            recorder_->toolbarSave();
        else
            recorder_->CmdSaveStop_Click();
    };
    p.openCommand = [this](bool fromToolbar) { openDataFile(fromToolbar); };
    p.openRealTimeList = [this] { openRealTimeList(); };
    logger_ = std::make_unique<Logger>(state, dialogs, clock, p, listHooks());
    p.memoryCommand = [this] { logger_->CmdMemory_Click(); };
    p.timeSetCommand = [this] { logger_->CmdTimeSet_Click(); };
    p.rtcCommand = [this] { logger_->openSetup(); };

    // A lost link ends the recording and calls closeMemory on the logger.
    p.onLinkLost = [this] {
        recorder_->stopForLinkLoss();
        logger_->closeMemory();
    };

    // Graphs
    p.openRealTimeGraph = [this] { openRealTimeGraph(); };
}

// Deletes any open tool windows first, then the file lists and the logger, while the panel they
// were given is still alive.
Program::~Program()
{
    // The list and graph windows go with the program.
    delete plot_.data();
    delete graph_.data();
    delete realTimeList_.data();
    fileLists_.reset();
    logger_.reset();
}

FileList* Program::fileList() const { return fileLists_->window(); }
RealTimeSLM* Program::realTimeGraph() const { return graph_; }
ListPlot* Program::listPlot() const { return plot_; }

// Each call makes a fresh set, whose callbacks reach the recorder and panel through this at the
// time they run.
ListHooks Program::listHooks()
{
    ListHooks hooks;
    hooks.stopRecording = [this] { recorder_->StopRecording(Recorder::Trigger::Other); };
    hooks.timer1Off = [this] { panel_->setPollTimer(false); };
    hooks.timer1On = [this] { panel_->setPollTimer(true); };
    hooks.openPlot = [this] { openPlot(); };
    return hooks;
}

// The new window replaces whatever realTimeList_ pointed at.
void Program::openRealTimeList()
{
    // The list command has set ListOpen, ListCount and the list's units already.
    realTimeList_ = new RealTimeList(state_, dialogs_, panel_.get(), listHooks());
    realTimeList_->setAttribute(Qt::WA_DeleteOnClose);
    realTimeList_->show();
}

// Returns false when there is no list or DumpGrid fails. While writing, the title shows the rows
// done, and it is restored afterwards either way.
bool Program::dumpRealTimeList(const QString& path, QString* error)
{
    if (!realTimeList_)
        return false;
    RealTimeList* list = realTimeList_;
    const QString title = list->windowTitle();
    const bool written = DumpGrid(list->model(), path, error, [list](int row) {
        list->setWindowTitle(QString::number(row) + QStringLiteral(" Records Completed"));
    });
    list->setWindowTitle(title);
    if (!written)
        return false;

    // The list starts afresh: closed (which clears ListOpen and ListCount) and opened empty.
    list->close();
    // These flags are set after close and before the new window is made, so the new list opens
    // with the flags its command would have set and a count of 0.
    state_.ListOpen = true;
    state_.ListCount = 0;
    openRealTimeList();
    return true;
}

void Program::openDataFile(bool fromToolbar)
{
    LoadDataFile(state_, dialogs_, panel_.get(), cmd1_, fromToolbar ? OpenFrom::Toolbar : OpenFrom::Button,
                 *fileLists_, [this] { recorder_->StopRecording(Recorder::Trigger::Other); });
}

void Program::openRealTimeGraph()
{
    // The graph command has set GraphOpen, the graph's units and its limits already.
    graph_ = new RealTimeSLM(state_, dialogs_, clock_, panel_->LblValue, panel_.get());
    graph_->setAttribute(Qt::WA_DeleteOnClose);
    graph_->show();
}

void Program::openPlot()
{
    // "Plot" has set the plot state from the file list; an open plot gives way to the new one.
    if (plot_) {
        plot_->close();
        // The flag is set back after the old plot's close, so the new plot is made with the plot
        // state still open.
        state_.PlotOpen = true;
    }
    plot_ = new ListPlot(state_, dialogs_, panel_.get(), fileList());
    plot_->setAttribute(Qt::WA_DeleteOnClose);
    plot_->show();
}
