// The open command: reads a data file (or a saved list file, or a list dump) into a fresh
// FileList window.
#pragma once

#include "recording/listwindow.h"

#include <QPointer>
#include <functional>

struct FileDialogSetup;

// Keeps the main window's one FileList window.
class FileListSlot {
public:
    FileListSlot(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks = {});

    FileList* window() const { return window_; } // nullptr when none is open
    // Closes a FileList that is open (discarding its rows) and shows a fresh one.
    FileList* reopen();

private:
    AppState& state_;
    Dialogs& dialogs_;
    QWidget* mainWindow_;
    ListHooks hooks_;
    QPointer<FileList> window_;
};

// Files larger than this are refused: the list would not fit in memory.
constexpr qint64 MaxDataFileBytes = qint64(256) * 1024 * 1024;

enum class OpenFrom { Button, Toolbar };

// The open command. From the toolbar it does nothing while a recording runs and sets the
// data-file filter; from the button it stops a running recording first (`stopRecording`) and
// keeps the dialog's filter. A cancelled dialog changes nothing. The chosen file replaces the
// FileList window (`slot`), titled with the file's name, its first line the heading. A file
// that cannot be read is reported and the shown list stays as it was. Returns the filled
// window, or nullptr when nothing was loaded.
FileList* LoadDataFile(AppState& state, Dialogs& dialogs, QWidget* parent, FileDialogSetup& cmd1, OpenFrom from,
                       FileListSlot& slot, const std::function<void()>& stopRecording);
