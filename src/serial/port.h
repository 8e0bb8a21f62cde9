// The first window: the user picks the serial port the meter hangs on. Each choice sets
// ComPort (0 when the typed text names no port) and emits portChosen(); the application
// then starts the main window, which opens the port.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
struct AppState;

class Port : public QWidget {
    Q_OBJECT
public:
    explicit Port(AppState& state, QWidget* parent = nullptr);

    // "COM1" .. "COM16", matched exactly (case-sensitive, no trimming) -> 1..16, else 0.
    static int ComNumber(const QString& text);

    QPushButton* CmdCom1 = nullptr;
    QPushButton* CmdCom2 = nullptr;
    QComboBox* TxtCOM = nullptr;
    QPushButton* CmdOK = nullptr;
    QLabel* LblDevice = nullptr; // the device the COM number in TxtCOM resolves to

    void CmdCom1_Click();
    void CmdCom2_Click();
    void CmdOK_Click();

signals:
    void portChosen();

private:
    void showDevice(const QString& text);

    AppState& state_;
};
