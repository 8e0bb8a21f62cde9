/*
 * Converts between PC date-times and the meter's six BCD clock bytes, and formats both as text.
 * ClockBytes packs each field with Bcd. ClockText prints received bytes nibble by nibble with
 * AppendHex, so any byte prints. PcClockText prints decimal fields through AppendTwoDigits in the
 * same yy/MM/dd hh:mm:ss shape.
 */
#include "logger/clockbytes.h"

#include <cstdint>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// A number 0..99 as one BCD byte.
char Bcd(int n) { return static_cast<char>(((n / 10) % 10) << 4 | (n % 10)); }

void AppendHex(QString& out, std::uint8_t b)
{
    // Each nibble indexes the digit table, so a non-BCD byte such as 0x1A still prints as "1A".
    out += QLatin1Char(HexDigits[b >> 4]);
    out += QLatin1Char(HexDigits[b & 15]);
}

void AppendTwoDigits(QString& out, int n)
{
    // Only the last two digits are written: 7 gives "07", and 123 gives "23".
    out += QLatin1Char(static_cast<char>('0' + (n / 10) % 10));
    out += QLatin1Char(static_cast<char>('0' + n % 10));
}

} // namespace

QByteArray ClockBytes(const QDateTime& t)
{
    if (!t.isValid())
        return QByteArray(ClockByteCount, '\0');
    const QDate d = t.date();
    const QTime c = t.time();
    QByteArray bytes;
    bytes.reserve(ClockByteCount);
    for (int field : {d.year() % 100, d.month(), d.day(), c.hour(), c.minute(), c.second()})
        bytes += Bcd(field < 0 ? -field : field);
    return bytes;
}

QString ClockText(QByteArrayView bytes, QStringView separator)
{
    if (bytes.size() != ClockByteCount)
        return {};
    const auto at = [&](int i) { return static_cast<std::uint8_t>(bytes[i]); };
    QString text;
    text.reserve(17 + separator.size());
    AppendHex(text, at(0));
    text += QLatin1Char('/');
    AppendHex(text, at(1));
    text += QLatin1Char('/');
    AppendHex(text, at(2));
    text += separator;
    AppendHex(text, at(3));
    text += QLatin1Char(':');
    AppendHex(text, at(4));
    text += QLatin1Char(':');
    AppendHex(text, at(5));
    return text;
}

QString PcClockText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    QString text;
    text.reserve(17);
    // The same sign rule as ClockBytes, so both texts show the same two year digits.
    AppendTwoDigits(text, d.year() % 100 < 0 ? -(d.year() % 100) : d.year() % 100);
    text += QLatin1Char('/');
    AppendTwoDigits(text, d.month());
    text += QLatin1Char('/');
    AppendTwoDigits(text, d.day());
    text += QLatin1Char(' ');
    AppendTwoDigits(text, c.hour());
    text += QLatin1Char(':');
    AppendTwoDigits(text, c.minute());
    text += QLatin1Char(':');
    AppendTwoDigits(text, c.second());
    return text;
}
