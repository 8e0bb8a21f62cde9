// The meter's clock as it travels on the line: six bytes, each two decimal digits in BCD
// (high nibble tens, low nibble units), in this order: year within the century, month, day,
// hour (24-hour clock), minute, second. "C" reads them, "D" sets them; the same layout both
// ways. The meter's bytes are shown as received, each as two hex digits, so a BCD byte shows
// its decimal digits and any other byte shows what came, never an error.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

constexpr int ClockByteCount = 6;

// The six clock bytes for a PC date and time: each field's decimal digits read as hex
// (2011-01-10 14:05:23 gives 0x11 0x01 0x10 0x14 0x05 0x23). An invalid date-time gives
// six zero bytes.
QByteArray ClockBytes(const QDateTime& t);

// The text of six clock bytes: year "/" month "/" day, then `separator`, then
// hour ":" minute ":" second, each byte as two upper-case hex digits as received.
// The memory window uses "-----" (11/01/10-----14:05:23), the clock dialog " ", a data set's
// start "-". A reply that is not exactly six bytes gives an empty text.
QString ClockText(QByteArrayView bytes, QStringView separator);

// The PC's date and time as the clock dialog shows it beside the meter's: "yy/MM/dd hh:mm:ss".
QString PcClockText(const QDateTime& t);
