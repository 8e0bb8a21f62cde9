// The PC's date and time of day. The program asks this clock, never the system directly,
// so that tests can set the time.
#pragma once

#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// A clock that stands still until a test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t = QDateTime(QDate(2011, 1, 10), QTime(14, 30, 5))) : t_(t) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) { t_ = t; }
    void advance(int seconds) { t_ = t_.addSecs(seconds); }

private:
    QDateTime t_;
};
