// The data plot: the value column of the file list drawn as a line chart, one point per
// record from From to To, against the axis range Min..Max. Every resize draws the frame
// (axes, ticks, labels, unit) and two seconds later DrawPlot draws the records; the
// "Limit" panel narrows the range of values and records.
#pragma once

#include "graphs/chartrules.h"
#include "graphs/drawplot.h"
#include "platform/drawingsurface.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

struct AppState;
class Dialogs;
class ListWindow;
class QFrame;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;

class ListPlot : public QWidget {
    Q_OBJECT
public:
    // Plots the records of `list` (the file list), which the window watches: a list that is
    // closed or replaced ends a pending or running drawing.
    ListPlot(AppState& state, Dialogs& dialogs, QWidget* mainWindow, ListWindow* list);
    ~ListPlot() override;

    static QString caption() { return QStringLiteral("Plot File "); }
    static QSize initialClientSize() { return {392, 313}; }
    // The smallest outer size, 5355 x 5865 twips.
    static QSize minimumOuterSize();

    void Timer1_Timer();
    void Toolbar1_ButtonClick(const QString& key);
    void CmdOK_Click();

    AppState& state() { return state_; }
    DrawingSurface& surface() { return surface_; }
    const DrawingSurface& surface() const { return surface_; }
    const ChartGeometry& geometry() const { return g_; }
    ListWindow* list() const { return list_; }
    // Advanced by every resize, OK and close: a drawing started before it ends.
    int drawingEpoch() const { return epoch_; }
    bool drawing() const { return drawing_; }
    bool isClosed() const { return closed_; }

    QToolBar* Toolbar1 = nullptr;
    QFrame* PMessage = nullptr;
    QLineEdit* TxtT1 = nullptr; // Min
    QLineEdit* TxtT2 = nullptr; // Max
    QLineEdit* TxtR1 = nullptr; // From
    QLineEdit* TxtR2 = nullptr; // To
    QPushButton* CmdOK = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend DrawPlotEnd DrawPlot(ListPlot& window, ListWindow* list, int eventSliceMs);
    void buildLimitPanel();
    void Form_Resize();
    // Keeps the outer size at least minimumOuterSize(), once the window's frame is known.
    void fitLeastOuterSize();
    static QMargins FrameMargins(const QWidget& window);
    void drawFrame();
    bool message(const QString& text); // false when the window was closed meanwhile

    AppState& state_;
    Dialogs& dialogs_;
    QPointer<ListWindow> list_;

    DrawingSurface surface_;
    ChartGeometry g_;
    QSize asked_;   // the client size asked for, before it was fitted to the least outer size
    QSize snapped_; // the size the last fit gave the window
    QMargins frame_; // the frame the last fit counted with
    QTimer* frameWait_ = nullptr; // after showing: how long a window manager may take to frame it
    static constexpr int FrameWaitMs = 500;
    int epoch_ = 0;
    bool drawing_ = false;
    bool closed_ = false;
};
