// The real-time graph: once a second it reads the value the main window shows and draws it
// as the next point of a line chart against the axis range Max..Min. A sweep runs from left
// to right; at the right end the window is cleared and the frame drawn again. The "Limit"
// panel sets Max, Min and the number of points a sweep holds. The window closes itself when
// the meter's units change.
#pragma once

#include "graphs/chartrules.h"
#include "platform/drawingsurface.h"

#include <QPointer>
#include <QWidget>

struct AppState;
class Clock;
class Dialogs;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;

class RealTimeSLM : public QWidget {
    Q_OBJECT
public:
    // `lblValue` is the main window's value label, read once a second.
    RealTimeSLM(AppState& state, Dialogs& dialogs, Clock& clock, QLabel* lblValue, QWidget* mainWindow);
    ~RealTimeSLM() override;

    static QString caption() { return QStringLiteral("Real Time Graph"); }
    static QSize initialClientSize() { return {349, 313}; }

    void Timer1_Timer();
    void Toolbar1_ButtonClick(const QString& key);
    void CmdOK_Click();

    const DrawingSurface& surface() const { return surface_; }
    const ChartGeometry& geometry() const { return g_; }
    double pointStep() const { return pointStep_; }
    double pointOffset() const { return pointOffset_; }

    QToolBar* Toolbar1 = nullptr;
    QFrame* PMessage = nullptr;
    QLineEdit* TxtMin = nullptr;
    QLineEdit* TxtMax = nullptr;
    QLineEdit* TxtCounts = nullptr;
    QPushButton* CmdOK = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLimitPanel();
    void Form_Resize();
    void drawFrame();
    void drawMark(double x);
    // Runs a dialog of this window; false when the window was closed meanwhile.
    template <typename F> bool runDialog(F&& dialog);

    AppState& state_;
    Dialogs& dialogs_;
    Clock& clock_;
    QPointer<QLabel> lblValue_;

    DrawingSurface surface_;
    ChartGeometry g_;
    double pointStep_ = 1;
    double pointOffset_ = -1;
    double lastX_ = 0, lastY_ = 0; // lastX_ 0: no previous point
    int gridColor_ = 7;

    int dialogDepth_ = 0;     // dialogs of this window running now
    bool closePending_ = false; // the units changed while a dialog ran
};
