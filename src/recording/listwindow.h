// The common reading-list window: a small toolbar over a grid of readings. RealTimeList,
// FileList and DataList differ only in title, place, headings and toolbar keys.
#pragma once

#include "recording/readingsmodel.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

struct AppState;
class Dialogs;
class QAction;
class QLabel;
class QTableView;
class QToolBar;
class StatisticsWindow;

// What the list windows need from the main window. Each hook may be left empty.
struct ListHooks {
    std::function<void()> stopRecording; // StopRecording of the main window (caption "Save As")
    std::function<void()> timer1Off;     // stops the live poll while a list prints
    std::function<void()> timer1On;
    std::function<void()> openPlot; // shows ListPlot over FileList (an open one is closed first)
};

class ListWindow : public QWidget {
    Q_OBJECT
public:
    ~ListWindow() override;

    ReadingsModel& model() { return model_; }
    const ReadingsModel& model() const { return model_; }
    QTableView* Grid() const { return grid_; }
    QToolBar* Toolbar1() const { return toolbar_; }
    QAction* action(const QString& key) const; // nullptr for a key the window lacks

    // Appends a record row given as TAB-separated text and keeps the newest row in view.
    void appendRecord(const QString& tabText);
    // Replaces the heading row: "No.s", "Date Time", unit1, unit2.
    void setUnits(const QString& unit1, const QString& unit2);

    // True once the window has been closed (it is deleted later).
    bool isClosed() const { return closed_; }

public slots:
    // The Statistics window opened last from this list, while it is open.
    StatisticsWindow* statisticsWindow() const;

    // Runs the toolbar command with the given key: "Save", "Print", "Plot" or "Statistics".
    virtual void Toolbar1_ButtonClick(const QString& key);

protected:
    ListWindow(const QString& title, AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks);

    void addKey(const QString& key, const QString& toolTip);
    // Places the window at the screen's top edge, `left` pixels from the screen's left edge.
    void placeAt(int left);
    void closeEvent(QCloseEvent* event) override;

    void saveList();
    void printList();
    void plotList();
    void showStatistics();

    AppState& state_;
    Dialogs& dialogs_;
    QPointer<QWidget> mainWindow_;
    ListHooks hooks_;

private:
    void setColumnWidths();
    void fitToRows(); // the size that shows the heading and twelve records

    ReadingsModel model_;
    QToolBar* toolbar_ = nullptr;
    QTableView* grid_ = nullptr;
    QPointer<StatisticsWindow> statistics_;
    bool closed_ = false;
    bool scrollPending_ = false;
};

// The live samples of the recording tick.
class RealTimeList : public ListWindow {
    Q_OBJECT
public:
    RealTimeList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks = {});

protected:
    void closeEvent(QCloseEvent* event) override;
};

// A data file loaded by the open command.
class FileList : public ListWindow {
    Q_OBJECT
public:
    FileList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks = {});
};

// One data set of the meter's logger.
class DataList : public ListWindow {
    Q_OBJECT
public:
    DataList(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListHooks hooks = {});

    QLabel* LblTitle() const { return lblTitle_; }

private:
    QLabel* lblTitle_ = nullptr;
};
