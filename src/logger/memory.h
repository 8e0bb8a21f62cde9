// The Memory window: the data sets of the downloaded logger memory, one row each; a click on
// a row opens that set in the DataList window. It also writes the logger's ID code and
// sampling time to the meter and reads the meter's clock. The download itself (LoggerDownload)
// fills it and shows its progress here.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class Dialogs;
class Panel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
struct AppState;

class Memory : public QWidget {
    Q_OBJECT
public:
    Memory(AppState& state, Dialogs& dialogs, Panel& panel);
    ~Memory() override;

    // Places the window beside the main window and lays out the grid.
    void Form_Load();

    // Opens the data set of grid row `row` (0 = the first set row).
    void Grid_Click(int row);
    void CmdIDCode_Click();
    void CmdSampling_Click();
    void CmdC_Click();
    // The key filter of both boxes: of the characters typed only the digits 0 to 9 pass,
    // Backspace included in what is dropped. True when the key is dropped. Tab, Shift+Tab and
    // Escape never reach it.
    static bool DropsKey(const QString& keyText);

    // Appends a set row given as TAB-separated text: number, start, unit 1, unit 2, records.
    void appendSetRow(const QString& tabText);
    int setRowCount() const;
    QString gridText(int row, int column) const;

    // While the download runs the window shows a Cancel button, which Escape also presses.
    void setTransferRunning(bool running);
    bool cancelRequested() const { return cancelRequested_; }

    // Opens a set by its number; the failure path when 0 or the set cannot be read.
    std::function<void(int setNumber)> openSet;

    // Controls, under their own names.
    QLabel* SSPanel1 = nullptr; // "Memory"
    QLabel* SSPanel2 = nullptr; // "Remain"
    QLabel* SSPanel3 = nullptr; // "Time of Recording"
    QLabel* LblMemory = nullptr;
    QLabel* LblRemain = nullptr;
    QLabel* LblMessage = nullptr;
    QLabel* LblTime = nullptr;
    QTableView* Grid = nullptr;
    QLineEdit* TxtIDCode = nullptr;
    QLineEdit* TxtSampling = nullptr;
    QPushButton* CmdIDCode = nullptr;
    QPushButton* CmdSampling = nullptr;
    QPushButton* CmdC = nullptr;
    QPushButton* CmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Parameter { IdCode, SamplingTime };
    void writeParameter(Parameter which);
    // Disables the window's three commands and the main window's Time Set and Memory buttons,
    // and takes the line from the live poll (the sample tick keeps running); false while
    // another sequence has the line.
    bool beginSequence();
    void endSequence();
    void setCommandsEnabled(bool enabled);

    AppState& state_;
    Dialogs& dialogs_;
    QPointer<Panel> panel_;
    QStandardItemModel* sets_ = nullptr;
    bool busy_ = false;         // one of the window's own sequences has the line
    bool closePending_ = false; // the user closed the window while it was busy
    bool cancelRequested_ = false;
};
