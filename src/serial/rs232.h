// The exchanges with the meter: acknowledged parameter read and write, and the status query.
// Every wait sleeps in Delay, and every wait on the meter has a bound: a meter that does not
// acknowledge for about 5 s ends the exchange with a message the caller shows.
//
// A command that takes parameters ("R", "W", and "D" of the clock) is sent again only after
// a wrong answer, or after the line has stayed silent for AckPatience: a meter that has
// taken the command but acknowledges late would take a second command byte as its first
// parameter (a "W" resent 0.2 s later lands in the meter as the address 0x57).
#pragma once

#include <QByteArray>
#include <QString>

class SerialPort;
class QWidget;
struct AppState;

class Rs232 {
public:
    enum class Result {
        Ok,
        NoAnswer, // the bound ran out; message() says what the meter failed to do
        Closing,  // the program is closing: end the sequence at once, touch no window
        PortLost  // the port failed or is not open
    };

    Rs232(SerialPort& port, AppState& state);

    // How long the line may stay silent after "R", "W" or "D" before the command is sent
    // again: an acknowledgement up to 1 s late is still waited for, in 0.2 s steps.
    static constexpr double AckPatience = 1.2;

    // The main window's toolbar: disabled while an exchange runs, enabled at its end.
    void setToolbar(QWidget* toolbar) { toolbar_ = toolbar; }

    // How long "R", "W" and "Y" are repeated before the exchange gives up (seconds).
    void setAnswerBound(double seconds) { bound_ = seconds; }

    // "R", Ack, address -> the value byte in state.MeterReply.
    Result ReadExchange(int address);
    // "W", Ack, address, 0.02 s, value.
    Result WriteExchange(int address, int value);
    // "Y" until exactly 5 bytes arrive; they land in reply.
    Result StatusQuery(QByteArray& reply);

    // The message for the last NoAnswer or PortLost result, for a message box.
    QString message() const { return message_; }

private:
    // Sends command every 0.2 s until a reply of replySize bytes arrives (for ackOnly, the
    // single byte Ack, and silence is waited out up to AckPatience before the command goes
    // again), for at most the answer bound.
    Result repeatUntil(char command, const QString& what, int replySize, bool ackOnly, QByteArray& reply);
    // Empties the input, then repeats the command until the meter acknowledges it alone.
    Result acknowledged(char command, const QString& what);
    Result lostPort();

    SerialPort& port_;
    AppState& state_;
    QWidget* toolbar_ = nullptr;
    double bound_ = 5.0;
    QString message_;
};
