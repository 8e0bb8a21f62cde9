#include "recording/loaddatafile.h"

#include "core/appstate.h"
#include "platform/dialogs.h"
#include "recording/datafile.h"
#include "recording/filetransfer.h"
#include "recording/waitcursor.h"

#include <QFile>
#include <QFileInfo>

FileListSlot::FileListSlot(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks)
    : state_(state), dialogs_(dialogs), mainWindow_(mainWindow), hooks_(std::move(hooks))
{
}

FileList* FileListSlot::reopen()
{
    if (window_)
        window_->close(); // deleted later, with its rows
    window_ = new FileList(state_, dialogs_, mainWindow_, hooks_);
    window_->show();
    return window_;
}

namespace {
// Reads the whole file. Only a regular file of at most MaxDataFileBytes is read: a folder is
// no file, and a pipe or a device could block the open or never end.
bool readWhole(const QString& path, QByteArray& data, QString& why)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        why = QStringLiteral("It is a folder, not a file.");
        return false;
    }
    if (info.exists() && !info.isFile()) {
        why = QStringLiteral("It is not a regular file.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    const QString tooLarge = QStringLiteral("The file is larger than %1 MiB.").arg(MaxDataFileBytes / (1024 * 1024));
    if (file.size() > MaxDataFileBytes) {
        why = tooLarge;
        return false;
    }
    // Read into a buffer of the file's size: it becomes the list's store, so it should hold
    // no spare room.
    data = QByteArray(file.size(), Qt::Uninitialized);
    const qint64 got = file.read(data.data(), data.size());
    if (got < 0) {
        why = file.errorString();
        return false;
    }
    data.truncate(got);
    data += file.readAll(); // what was appended since the size was taken
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return false;
    }
    if (data.size() > MaxDataFileBytes) { // it grew while it was read
        why = tooLarge;
        return false;
    }
    return true;
}
} // namespace

FileList* LoadDataFile(AppState& state, Dialogs& dialogs, QWidget* parent, FileDialogSetup& cmd1, OpenFrom from,
                       FileListSlot& slot, const std::function<void()>& stopRecording)
{
    if (state.Recording) {
        if (from == OpenFrom::Toolbar)
            return nullptr;
        if (stopRecording)
            stopRecording();
        if (state.Recording) // the recording's file stays in use: never read beside it
            return nullptr;
    }
    if (from == OpenFrom::Toolbar)
        cmd1.filter = DataFileFilter;

    const QString path = dialogs.openFile(parent, cmd1.filter, cmd1.filterIndex);
    const QString title = QFileInfo(path).fileName();
    if (path.isEmpty() || title.isEmpty())
        return nullptr;

    QByteArray data;
    {
        WaitCursor wait;
        QString why;
        if (!readWhole(path, data, why)) {
            dialogs.message(parent, QStringLiteral("The file ") + path + QStringLiteral(" could not be opened."),
                            QStringLiteral("Open File"), Dialogs::Icon::Critical, false, why);
            return nullptr;
        }
    }

    FileList* list = slot.reopen();
    if (!list)
        return nullptr;
    list->setWindowTitle(title);
    ReadingsModel& grid = list->model();
    {
        WaitCursor wait;
        grid.loadListFile(std::move(data)); // the file's bytes become the list's rows
    }
    // One read and one parse: the count is final at once, so it shows once.
    const int records = grid.rowCountWithHeading();
    if (records > 0)
        list->setWindowTitle(QString::number(records - 1) + QStringLiteral(" Records Completed"));
    list->setWindowTitle(title);
    grid.makeFirstRowHeading();
    return list;
}
