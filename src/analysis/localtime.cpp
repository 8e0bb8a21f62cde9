#include "analysis/localtime.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(qint64 z, int& y, int& m, int& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// Digits text[at .. at + n) as a number; -1 when any is not a digit.
int Digits(const char* text, int at, int n) {
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

void AppendDigits(QByteArray& out, qint64 v, int width) {
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(buffer, width);
}

constexpr qint64 Hour = 3600;
// Every zone's offset lies within -12 h .. +14 h, so the instants that can show a local
// time lie within this window around it.
constexpr qint64 WindowBefore = 15 * Hour;
constexpr qint64 WindowAfter = 13 * Hour;

} // namespace

qint64 CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<qint64> ParseFileTime(const char* text, qsizetype size) {
    if (size != 19 || text[4] != '/' || text[7] != '/' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    return CivilSeconds(y, mo, d, h, mi, s);
}

void AppendIsoTime(QByteArray& out, qint64 utc, int offset) {
    const qint64 local = utc + offset;
    qint64 days = local / 86400;
    qint64 secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int y, m, d;
    CivilFromDays(days, y, m, d);
    AppendDigits(out, y, 4);
    out += '-';
    AppendDigits(out, m, 2);
    out += '-';
    AppendDigits(out, d, 2);
    out += 'T';
    AppendDigits(out, secs / 3600, 2);
    out += ':';
    AppendDigits(out, secs / 60 % 60, 2);
    out += ':';
    AppendDigits(out, secs % 60, 2);
    out += offset < 0 ? '-' : '+';
    const int magnitude = offset < 0 ? -offset : offset;
    AppendDigits(out, magnitude / 3600, 2);
    out += ':';
    AppendDigits(out, magnitude / 60 % 60, 2);
}

QByteArray IsoTime(qint64 utc, int offset) {
    QByteArray text;
    text.reserve(25);
    AppendIsoTime(text, utc, offset);
    return text;
}

LocalTimeResolver::LocalTimeResolver(const QTimeZone& zone)
    : zone_(zone.isValid() ? zone : QTimeZone::utc()) {}

void LocalTimeResolver::lookUp(qint64 local) {
    // The instants around `local` fall into spans of one offset each, cut by the zone's
    // transitions. Span i covers the instants [starts[i], starts[i + 1]) and shows the local
    // times [starts[i] + offsets[i], starts[i + 1] + offsets[i]).
    const qint64 from = local - WindowBefore, to = local + WindowAfter;
    const QDateTime fromTime = QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc());
    qint64 starts[8];
    int offsets[8];
    int spans = 0;
    starts[0] = from;
    offsets[0] = zone_.offsetFromUtc(fromTime);
    spans = 1;
    for (const QTimeZone::OffsetData& t :
         zone_.transitions(fromTime.addSecs(1), QDateTime::fromSecsSinceEpoch(to, QTimeZone::utc()))) {
        if (spans == 7)
            break;
        starts[spans] = t.atUtc.toSecsSinceEpoch();
        offsets[spans] = t.offsetFromUtc;
        ++spans;
    }
    starts[spans] = to;

    count_ = 0;
    low_ = from + offsets[0];
    high_ = to + offsets[spans - 1];
    for (int i = 0; i < spans; ++i) {
        const qint64 begin = starts[i] + offsets[i], end = starts[i + 1] + offsets[i];
        if (local >= begin && local < end) {
            if (count_ < 2)
                candidates_[count_++] = {offsets[i], offsets[i]};
            low_ = std::max(low_, begin);
            high_ = std::min(high_, end);
        } else if (end <= local) {
            low_ = std::max(low_, end);
        } else {
            high_ = std::min(high_, begin);
        }
    }
    if (count_ == 0) {
        // A local time the zone skips: the offset before the skip, and the instant then
        // shows the offset after it.
        for (int i = 0; i + 1 < spans; ++i)
            if (starts[i + 1] + offsets[i] <= local && local < starts[i + 1] + offsets[i + 1]) {
                candidates_[count_++] = {offsets[i], offsets[i + 1]};
                low_ = starts[i + 1] + offsets[i];
                high_ = starts[i + 1] + offsets[i + 1];
                break;
            }
    }
    if (count_ == 0) { // not reached for a sane zone: read it as UTC for this second alone
        candidates_[count_++] = {0, 0};
        low_ = local;
        high_ = local + 1;
    }
    // The earlier instant (the larger offset) first.
    if (count_ == 2 && candidates_[0].subtract < candidates_[1].subtract)
        std::swap(candidates_[0], candidates_[1]);
}

Instant LocalTimeResolver::resolve(qint64 local) {
    if (local < low_ || local >= high_)
        lookUp(local);
    // The earliest instant after the record before it; when the local time stepped
    // back further than any choice can mend, the latest one.
    const Candidate* chosen = &candidates_[count_ - 1];
    for (int i = 0; i < count_; ++i)
        if (!previous_ || local - candidates_[i].subtract > *previous_) {
            chosen = &candidates_[i];
            break;
        }
    const Instant instant{local - chosen->subtract, chosen->offset};
    previous_ = instant.utc;
    return instant;
}
