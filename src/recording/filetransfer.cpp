/*
 * Writes a list model's rows to a file and prints them. writeList() is the shared save path: it
 * builds each line through the line function passed in, buffers the bytes, and writes through
 * QSaveFile so the target is replaced only at commit. SaveGrid and DumpGrid differ only in that
 * line function and in progress. PrintGrid turns the poll hook off, runs the printer dialog and
 * prints through TextPrinter, with AtExit turning the poll on again on every return.
 */
#include "recording/filetransfer.h"

#include "core/appstate.h"
#include "platform/dialogs.h"
#include "platform/textprinter.h"
#include "recording/datafile.h"
#include "recording/listwindow.h"
#include "recording/readingsmodel.h"
#include "recording/waitcursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>

namespace {
// Runs a hook when the scope ends, on every path. It keeps its own copy: the window that
// handed it over may be gone by then.
class AtExit {
public:
    explicit AtExit(std::function<void()> f) : f_(std::move(f)) {}
    ~AtExit()
    {
        // An empty function, when no hook was given, is skipped.
        if (f_)
            f_();
    }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> f_;
};

// Buffered lines are written once they reach 64 KiB, so a large list needs few write calls.
constexpr qsizetype FlushAt = 64 * 1024;

bool writeList(const ReadingsModel& list, const QString& path, QString* error,
               QByteArray (*lineOf)(const QStringList&), const std::function<void(int)>& progress)
{
    WaitCursor wait;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QByteArray buffer;
    for (int row = 0; row < list.rowCountWithHeading(); ++row) {
        // Progress is reported for row 0 and then at most once every 100 ms, however fast rows are
        // built.
        if (progress && (row == 0 || sinceProgress.elapsed() >= 100)) {
            progress(row);
            sinceProgress.restart();
        }
        buffer += lineOf(list.cells(row));
        if (buffer.size() >= FlushAt) {
            if (file.write(buffer) != buffer.size())
                return fail(file.errorString());
            buffer.clear();
        }
    }
    if (!buffer.isEmpty() && file.write(buffer) != buffer.size())
        return fail(file.errorString());
    // Only commit() replaces the target; an early return leaves the QSaveFile uncommitted, so an
    // existing file stays as it was.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
} // namespace

void FileDialog(Dialogs& dialogs, QWidget* parent, AppState& state, FileDialogSetup* control)
{
    // Index 2 is the second filter entry, All Files.
    constexpr int AllFiles = 2;
    if (control)
        *control = {DataFileFilter, AllFiles};
    const QString path = dialogs.saveFile(parent, DataFileFilter, AllFiles, true);
    if (path.isEmpty()) {
        state.FileChosen = false;
        return;
    }
    state.RecFileName = path;
    // A path with no file name part leaves FileChosen false, although RecFileName was already
    // replaced.
    state.FileChosen = !QFileInfo(path).fileName().isEmpty();
}

bool SaveGrid(const ReadingsModel& list, const QString& path, QString* error)
{
    return writeList(list, path, error, &SavedListLine, {});
}

bool DumpGrid(const ReadingsModel& list, const QString& path, QString* error,
              const std::function<void(int row)>& progress)
{
    return writeList(list, path, error, &DumpLine, progress);
}

void PrintGrid(ListWindow& window, Dialogs& dialogs, std::function<void()> timer1Off, std::function<void()> timer1On)
{
    // The window deletes itself on close, and the dialog or processEvents may close it; the
    // QPointer turns null then.
    QPointer<ListWindow> list(&window);
    if (timer1Off)
        timer1Off();
    // Declared after timer1Off runs, so the poll comes back on every return, including a cancelled
    // printer dialog.
    AtExit pollAgain(std::move(timer1On));

    QPrinter printer;
    if (!dialogs.choosePrinter(&window, printer) || !list || list->isClosed())
        return;

    QString failure;
    {
        WaitCursor wait;
        // Scoped in this block so the destructor ends a job still open, and the wait cursor goes,
        // before any message shows.
        TextPrinter out(printer);
        bool ok = out.begin();
        for (int i = 0; ok && i < 6; ++i)
            ok = out.printLine(QString());
        // The row count is read again for every row: rows appended while events run are
        // printed too. A window closed meanwhile ends the printout.
        for (int row = 0; ok && list && !list->isClosed() && row < list->model().rowCountWithHeading(); ++row) {
            // Only the first MinColumns cells of each row go to PrintLine.
            ok = out.printLine(PrintLine(list->model().cells(row).mid(0, ReadingsModel::MinColumns)));
            if (ok && row == 0)
                ok = out.printLine(PrintRuleLine());
            // Lets the window repaint, take new records and be closed while printing; the loop
            // condition checks the window again afterwards.
            QCoreApplication::processEvents();
        }
        // end() is called only when every line went through; after a failure the TextPrinter
        // destructor ends the job.
        if (!ok)
            failure = out.errorString();
        else if (!out.end())
            failure = out.errorString();
    }
    // When the window was closed meanwhile, list.data() is null and the message gets a null
    // parent.
    if (!failure.isEmpty())
        dialogs.message(list.data(), QStringLiteral("The list could not be printed."), QStringLiteral("Print"),
                        Dialogs::Icon::Critical, false, failure);
}
