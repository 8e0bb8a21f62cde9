#include "logger/logger.h"

#include "core/appstate.h"
#include "logger/clockexchange.h"
#include "logger/loggerimage.h"
#include "logger/memory.h"
#include "logger/setup.h"
#include "panel/clicklabel.h"
#include "panel/panel.h"
#include "platform/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

Logger::Logger(AppState& state, Dialogs& dialogs, const Clock& clock, Panel& panel, ListHooks dataListHooks)
    : state_(state), dialogs_(dialogs), clock_(clock), panel_(panel), dataListHooks_(std::move(dataListHooks))
{
}

Logger::~Logger() = default;

Memory* Logger::memory() const { return memory_; }
DataList* Logger::dataList() const { return dataList_; }
Setup* Logger::setup() const { return setup_; }

void Logger::closeMemory()
{
    if (memory_)
        memory_->close();
}

void Logger::openSet(int setNumber)
{
    // Decoding the set uses the live reading. It runs to its end without letting events run,
    // so no poll tick can come in between and the poll timer is left as it is.
    if (dataList_)
        dataList_->close();

    const LoggerSetList set = ReadLoggerSet(state_.LoggerImage, setNumber, state_.CurrentReading);
    if (!set.ok) {
        // A row without a set number opens nothing; a set that cannot be read says why.
        if (setNumber != 0)
            dialogs_.message(memory_ ? static_cast<QWidget*>(memory_.data()) : &panel_, set.error);
        return;
    }

    auto* list = new DataList(state_, dialogs_, &panel_, dataListHooks_);
    dataList_ = list;
    list->setUnits(set.unit1, set.unit2);
    list->model().appendRows(set.rows);
    list->LblTitle()->setText(set.summary);
    list->show();
}

void Logger::CmdTimeSet_Click()
{
    if (state_.CurrentReading.Record || timeSetting_)
        return;
    if (!panel_.takeLine(true))
        return;
    timeSetting_ = true;
    panel_.CmdMemory->setEnabled(false);
    panel_.LblComm->setText(QStringLiteral("Wait"));

    const ClockExchange set = SetMeterClock(panel_.Comm1, clock_);
    if (set.result == Rs232::Result::Closing)
        return;
    timeSetting_ = false;
    panel_.showLinkState(); // "Wait" goes; "No COM" comes back if the meter was away
    panel_.releaseLine();
    if (set.result != Rs232::Result::Ok)
        dialogs_.message(&panel_, set.message);
}

void Logger::openSetup()
{
    if (setup_) {
        setup_->raise();
        setup_->activateWindow();
        return;
    }
    if (!panel_.takeLine())
        return;
    setup_ = new Setup(state_, dialogs_, clock_, panel_);
    setup_->setAttribute(Qt::WA_DeleteOnClose);
    setup_->show();
    setup_->Form_Load();
}
