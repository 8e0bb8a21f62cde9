// FileTransfer: the save dialog of the recording and the list windows, writing a list to a
// list file or a list dump, and printing a list.
#pragma once

#include <QString>
#include <functional>

struct AppState;
class Dialogs;
class ListWindow;
class QWidget;
class ReadingsModel;

// The filter of every data-file dialog.
inline const QString DataFileFilter = QStringLiteral("Data Files (*.pwq)|*.pwq|All Files (*.*)|*.*|");

// What a file-dialog control remembers between uses: its filter and the entry picked.
struct FileDialogSetup {
    QString filter;
    int filterIndex = 1;
};

// The save dialog: data-file filter, "All Files" preselected, a prompt before an existing
// file is replaced. A chosen name goes to RecFileName and sets FileChosen; a cancel clears
// FileChosen and keeps RecFileName. When `control` is given, it keeps the filter set here.
void FileDialog(Dialogs& dialogs, QWidget* parent, AppState& state, FileDialogSetup* control = nullptr);

// Writes every grid row, the heading first, as a saved list line: a double quote, every cell
// followed by a TAB, a double quote, CR LF. An existing file is replaced only when the whole
// list has been written. False with a reason in `error` when any write fails.
bool SaveGrid(const ReadingsModel& list, const QString& path, QString* error = nullptr);

// Writes every grid row as a list dump line: every cell followed by a TAB, CR LF. `progress`,
// when given, hears the row being written, at most about ten times a second.
bool DumpGrid(const ReadingsModel& list, const QString& path, QString* error = nullptr,
              const std::function<void(int row)>& progress = {});

// Prints the window's list after the printer dialog: six empty lines, every row with its
// cells right-aligned, a dash line under the heading. Rows appended while it prints are
// printed too. The live poll is off while it runs and on again on every path; closing the
// window during the printout ends the job with the rows printed so far.
void PrintGrid(ListWindow& window, Dialogs& dialogs, std::function<void()> timer1Off = {},
               std::function<void()> timer1On = {});
