// The data files stamp each record with the PC's local date and time and no zone. This turns
// those stamps into real instants in the PC's time zone (TZ honoured) and back into ISO-8601
// text with the zone's offset.
//
// A local time that the zone shows twice (the repeated hour when summer time ends) is first
// taken with the earlier instant; once the file's local time has stepped back, the records
// after the step take the later instant, so that a recording across the change stays in
// order. A local time that never happens (the hour skipped when summer time starts) is read
// with the offset in force before the skip.
#pragma once

#include <QByteArray>
#include <QTimeZone>

#include <optional>

// Seconds from 1970-01-01 00:00:00 to the given civil date and time, counted as if it were
// UTC (a "local second"). Year 1..9999.
qint64 CivilSeconds(int year, int month, int day, int hour, int minute, int second);

// "yyyy/mm/dd hh:mm:ss" (exactly 19 characters) as local seconds; nothing for any other
// text or an impossible date or time.
std::optional<qint64> ParseFileTime(const char* text, qsizetype size);

// Appends "yyyy-mm-ddThh:mm:ss+hh:mm": the instant `utc` (seconds since the epoch) as the
// local time of a zone that is `offset` seconds ahead of UTC there.
void AppendIsoTime(QByteArray& out, qint64 utc, int offset);
QByteArray IsoTime(qint64 utc, int offset);

struct Instant {
    qint64 utc = 0; // seconds since 1970-01-01 00:00:00 UTC
    int offset = 0; // the zone's offset from UTC at that instant, in seconds
};

// Resolves the local times of one series, in the order of its records.
class LocalTimeResolver {
public:
    explicit LocalTimeResolver(const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The instant of the next record's local time (from CivilSeconds or ParseFileTime).
    Instant resolve(qint64 local);

private:
    // Finds the offsets that can give `local` and the range of local seconds around it
    // over which they stay the same.
    void lookUp(qint64 local);

    struct Candidate {
        int subtract; // utc = local - subtract
        int offset;   // the offset in force at that instant
    };
    QTimeZone zone_;
    qint64 low_ = 1, high_ = 0; // the cached local range [low_, high_)
    Candidate candidates_[2]{};
    int count_ = 0;
    std::optional<qint64> previous_; // the instant of the record before
};
