/*
 * Runs the timed sampling that feeds a data file and the real-time list. Timer2_Timer counts ticks
 * in SampleTicks and takes one sample per SampleInterval ticks, building the record text from the
 * clock and two value captions. recordSample writes that text to file_ while Recording is set, and
 * feedList appends it to the list while ListOpen is set. start, StopRecording and stopForLinkLoss
 * switch Recording together with the RecorderControls captions and labels, any of which may be
 * absent. A failed write or continuation stops the recording before a Critical message is shown.
 */
#include "recording/recorder.h"

#include "core/appstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "recording/datafile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <utility>

namespace {

const QString DataFilter = QStringLiteral("Data Files (*.pwq)|*.pwq|All Files (*.*)|*.*|");
constexpr int AllFilesEntry = 2;
constexpr int ListScrollFrom = 12; // rows the list shows before it starts to scroll

// An absent label gives an empty text, so the record is still built.
QString caption(const QPointer<QLabel>& label) {
    return label ? label->text() : QString();
}

// The hourglass while a long file operation runs.
class BusyCursor {
public:
    // The override is paired in the constructor and destructor, so every way out of the scope
    // restores the cursor.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

Recorder::Recorder(AppState& state, Clock& clock, Dialogs& dialogs, RecorderControls controls)
    : state_(state), clock_(clock), dialogs_(dialogs), c_(std::move(controls)) {}

Recorder::~Recorder() = default; // the file closes itself, synced

void Recorder::Timer2_Timer() {
    // A message box shown by this tick runs the event loop, and with it further ticks:
    // those are skipped.
    if (inTick_)
        return;
    // Ticks between samples only count up, and a running recording is synced when its file says a
    // sync is due. Example: with SampleInterval 5, a sample is taken at SampleTicks 0 or 5, and
    // then at every fifth tick.
    if (state_.SampleTicks > 0 && state_.SampleTicks < state_.SampleInterval) {
        ++state_.SampleTicks;
        if (state_.Recording && !file_.syncIfDue())
            stopAfterFailure(QStringLiteral("could not be written to the disk"), file_.fileName(),
                             file_.error());
        return;
    }
    // Reset to 1, not 0, so the next SampleInterval - 1 ticks are counted out before the next
    // sample.
    state_.SampleTicks = 1;
    inTick_ = true;
    // Leave clears inTick_ on every way out of the tick.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inTick_};

    if (c_.LblTime)
        c_.LblTime->setText(clock_.now().toString(QStringLiteral("hh:mm:ss")));
    // A displayTexts hook, when set, supplies both values. Otherwise the two value labels'
    // captions are used.
    const auto [value1, value2] =
        c_.displayTexts ? c_.displayTexts() : std::pair{caption(c_.LblValue), caption(c_.LblVal)};
    const QString text = RecordText(clock_.now(), value1, value2);
    if (state_.Recording)
        recordSample(text);
    if (state_.ListOpen)
        feedList(text);
}

void Recorder::recordSample(const QString& recordText) {
    // The count goes up before the write, so a file's first record is number 1. After a failed
    // write, StopRecording sets the count back to 0.
    ++state_.RecCount;
    if (!file_.writeRecord(state_.RecCount, recordText)) {
        stopAfterFailure(QStringLiteral("could not be written"), file_.fileName(), file_.error());
        return;
    }
    if (c_.LblCount)
        c_.LblCount->setText(QString::number(state_.RecCount));
    // RecUnit1 and RecUnit2 are the reading's units at the time the recording started.
    if (unitsDifferFrom(state_.RecUnit1, state_.RecUnit2)) {
        // The record just written already holds the new function's texts and stays. Nobody
        // pressed a control: both go back to idle, whichever started the recording.
        StopRecording(Trigger::Other);
        return;
    }
    // Every RecordsPerFile records the file moves on to a continuation. If the file name is
    // unchanged after a failure, the full file could not be written. Otherwise the new file could
    // not be created.
    if (state_.RecCount % RecordsPerFile == 0) {
        const QString full = file_.fileName();
        if (!file_.startContinuation())
            stopAfterFailure(file_.fileName() == full ? QStringLiteral("could not be written to the disk")
                                                      : QStringLiteral("could not be created"),
                             file_.fileName(), file_.error());
    }
}

void Recorder::feedList(const QString& recordText) {
    // Each list row gets its number and a TAB in front of the record text. The flag is true from
    // row 13 on (more than ListScrollFrom rows).
    ++state_.ListCount;
    if (c_.appendListRow)
        c_.appendListRow(QString::number(state_.ListCount) + QLatin1Char('\t') + recordText,
                         state_.ListCount > ListScrollFrom);

    // Every RecordsPerFile rows, the list is dumped to a clock-named file in the current folder.
    // On success, numbering restarts at 1 on the next row. On failure it keeps counting, and the
    // next dump is tried at the next multiple.
    if (state_.ListCount % RecordsPerFile == 0 && c_.dumpList) {
        const QString path = QDir::current().absoluteFilePath(DumpFileName(clock_.now()));
        QString reason;
        bool dumped;
        {
            // The hourglass ends with this scope, before any warning box opens.
            BusyCursor busy;
            dumped = c_.dumpList(path, &reason);
        }
        if (dumped) {
            state_.ListOpen = true;
            state_.ListCount = 0;
        } else {
            dialogs_.message(c_.parent,
                             QStringLiteral("The real-time list could not be saved to \"%1\": %2.\r\n"
                                            "The list keeps its rows.")
                                 .arg(path, reason.isEmpty() ? QStringLiteral("unknown reason") : reason),
                             QString(), Dialogs::Icon::Warning);
        }
    }

    // When the reading's units differ from those stored for the list, the list closes. With
    // ListOpen false, later ticks skip feedList.
    if (unitsDifferFrom(state_.ListUnit1, state_.ListUnit2)) {
        if (c_.closeList)
            c_.closeList();
        state_.ListOpen = false;
        state_.ListCount = 0;
    }
}

// True when either unit of the current reading differs from the given pair.
bool Recorder::unitsDifferFrom(const QString& unit1, const QString& unit2) const {
    return state_.CurrentReading.Unit1 != unit1 || state_.CurrentReading.Unit2 != unit2;
}

// A data file that cannot be written or continued ends the recording; what was written
// before stays in the file. Both start controls go back to idle, whichever started it.
void Recorder::stopAfterFailure(const QString& what, const QString& fileName, const QString& reason) {
    // The recording stops and its file closes before the message box is shown.
    StopRecording(Trigger::Other);
    dialogs_.message(c_.parent,
                     QStringLiteral("The data file \"%1\" %2: %3.\r\nThe recording has stopped; "
                                    "the records written before are kept.")
                         .arg(fileName, what, reason),
                     QString(), Dialogs::Icon::Critical);
}

// One button does both jobs: it stops a running recording and otherwise starts one.
void Recorder::CmdSaveStop_Click() {
    if (state_.Recording)
        StopRecording(Trigger::Button);
    else
        startFromButton();
}

void Recorder::toolbarSave() {
    if (state_.Recording)
        StopRecording(Trigger::Toolbar);
    else
        startFromToolbar();
}

void Recorder::startFromButton() {
    start(Trigger::Button);
}

void Recorder::startFromToolbar() {
    start(Trigger::Toolbar);
}

// The save dialog: RecFileName keeps its value when the user cancels.
void Recorder::saveDialog() {
    const QString path = dialogs_.saveFile(c_.parent, DataFilter, AllFilesEntry, true);
    if (path.isEmpty()) {
        state_.FileChosen = false;
        return;
    }
    state_.RecFileName = path;
    // A path without a file name counts as not chosen, even though RecFileName now holds it.
    state_.FileChosen = !QFileInfo(path).fileName().isEmpty();
}

void Recorder::start(Trigger trigger) {
    // A start while recording does nothing, so no save dialog opens over a running recording.
    if (state_.Recording)
        return;
    saveDialog();
    if (!state_.FileChosen)
        return;
    // Ticks compare the current units with these and end the recording when they change.
    state_.RecUnit1 = state_.CurrentReading.Unit1;
    state_.RecUnit2 = state_.CurrentReading.Unit2;
    // The file first: a start that cannot create it leaves every control as it was.
    if (!file_.create(state_.RecFileName, state_.RecUnit1, state_.RecUnit2)) {
        dialogs_.message(c_.parent,
                         QStringLiteral("The data file \"%1\" could not be created: %2.")
                             .arg(state_.RecFileName, file_.error()),
                         QString(), Dialogs::Icon::Critical);
        return;
    }
    if (c_.LblFileName)
        c_.LblFileName->setText(QFileInfo(state_.RecFileName).fileName());
    // Only the control that started the recording shows the running caption.
    if (trigger == Trigger::Toolbar) {
        if (c_.setToolbarSave)
            c_.setToolbarSave(true);
    } else if (c_.CmdSaveStop) {
        c_.CmdSaveStop->setText(QStringLiteral("Stop Rec"));
    }
    // The count and the flag are set only after the file exists, so the next sample writes record
    // 1.
    state_.RecCount = 0;
    state_.Recording = true;
    if (c_.LblRecording)
        c_.LblRecording->show();
}

void Recorder::StopRecording(Trigger trigger) {
    // Recording goes false first, so no tick writes to the file once this stop has begun.
    state_.Recording = false;
    // Each start control sets back its own caption; a stop from anywhere else (another
    // command, a change of function, a failed file) sets back both, whichever started it.
    if (trigger != Trigger::Button && c_.setToolbarSave)
        c_.setToolbarSave(false);
    if (trigger != Trigger::Toolbar && c_.CmdSaveStop)
        c_.CmdSaveStop->setText(QStringLiteral("Save As"));
    if (c_.LblRecording)
        c_.LblRecording->hide();
    if (c_.LblCount)
        c_.LblCount->clear();
    state_.RecCount = 0;
    // The controls are reset before the close result is looked at, so a failed close still leaves
    // them idle.
    const bool closed = file_.close();
    state_.FileChosen = false;
    if (!closed)
        reportCloseFailure();
}

// Unlike StopRecording, this resets both captions and also disables the button. It does nothing
// when no recording runs.
void Recorder::stopForLinkLoss() {
    if (!state_.Recording)
        return;
    state_.Recording = false;
    if (c_.CmdSaveStop) {
        c_.CmdSaveStop->setText(QStringLiteral("Save As"));
        c_.CmdSaveStop->setEnabled(false);
    }
    if (c_.setToolbarSave)
        c_.setToolbarSave(false);
    if (c_.LblRecording)
        c_.LblRecording->hide();
    if (c_.LblCount)
        c_.LblCount->clear();
    state_.RecCount = 0;
    if (!file_.close())
        reportCloseFailure();
}

void Recorder::reportCloseFailure() {
    dialogs_.message(c_.parent,
                     QStringLiteral("The data file \"%1\" could not be closed properly: %2.\r\n"
                                    "Its last records may be missing.")
                         .arg(file_.fileName(), file_.error()),
                     QString(), Dialogs::Icon::Critical);
}
