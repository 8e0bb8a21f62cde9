/*
 * Parses the "Y" status, formats the free-memory and progress texts, builds the image with its
 * sentinel, and cuts the data into sets. SplitLoggerImage and ReadLoggerSet both strip the
 * sentinel through DataOf and find sets with the same LocateSets scan, so their set numbers agree.
 * Both decode record bytes into the caller's Reading, leaving its state changed as the header
 * describes.
 */
#include "logger/loggerimage.h"

#include "logger/clockbytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A set found by LocateSets: where its marker starts in the data, and how many complete 7-byte
// records follow its header.
struct SetSpan {
    qsizetype offset; // the marker
    int records;
};

std::uint8_t ByteAt(QByteArrayView bytes, qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); }

// "#.0" of tenths: no leading zero below 1, one decimal.
QString TenthsText(qint64 tenths)
{
    // Expects a non-negative count. For example, 318 gives "31" + "." + "8" = "31.8", and 8 gives
    // ".8".
    QString text = tenths >= 10 ? QString::number(tenths / 10) : QString();
    text += QLatin1Char('.');
    text += QLatin1Char(static_cast<char>('0' + tenths % 10));
    return text;
}

bool MarkerAt(QByteArrayView data, qsizetype at)
{
    // The bounds test comes first, so memcmp never reads past the data, even at the last few
    // bytes.
    return at >= 0 && at + 4 <= data.size() && std::memcmp(data.data() + at, LoggerSetMarker, 4) == 0;
}

// The sets in the data (the image without its sentinel), each with its complete records.
std::vector<SetSpan> LocateSets(QByteArrayView data)
{
    std::vector<SetSpan> sets;
    const qsizetype end = data.size();
    qsizetype p = 0;
    for (;;) {
        // The scan moves one byte at a time, so a marker is found at any offset, and bytes before
        // it are skipped.
        while (p + 4 <= end && !MarkerAt(data, p))
            ++p;
        if (p + LoggerSetHeaderSize + LoggerRecordSize > end)
            break; // no marker left, or one without a complete first record
        int n = 1;
        for (;;) {
            // A set holds at least one record and grows while the next record slot is complete and
            // holds no marker. For example, with 32 bytes and no later marker, the slots at 11, 18
            // and 25 count and the one at 32 does not, giving 3 records.
            const qsizetype next = p + LoggerSetHeaderSize + qsizetype(LoggerRecordSize) * n;
            if (MarkerAt(data, next) || next + LoggerRecordSize > end)
                break;
            ++n;
        }
        sets.push_back({p, n});
        // The scan resumes right after the last complete record, so a trailing partial record is
        // skipped like any other stray bytes.
        p += LoggerSetHeaderSize + qsizetype(LoggerRecordSize) * n;
    }
    return sets;
}

QByteArrayView DataOf(QByteArrayView image) { return image.first(LoggerDataLength(image)); }

// The units of a set's first record, decoded into the reading as the live display does.
void DecodeFirstRecordUnits(QByteArrayView data, qsizetype setOffset, Reading& reading)
{
    const qsizetype record = setOffset + LoggerSetHeaderSize;
    DecodeFunction(reading, ByteAt(data, record));
    // The status byte is decoded only when the function byte says the reading is a power one.
    if (reading.Power)
        DecodeStatus(reading, ByteAt(data, record + 5));
}

// A BCD byte as its number, or -1 when a nibble is not a decimal digit.
int BcdValue(std::uint8_t b)
{
    const int hi = b >> 4, lo = b & 15;
    // For example, 0x59 gives 59, and 0x5A gives -1.
    return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

void AppendDigits(QString& out, int n, int width)
{
    // The width is at most 4 here, and only the lowest `width` digits of a non-negative n are
    // written.
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    out += QLatin1String(digits, width);
}

// "YYYY/MM/DD hh:nn:ss", the same whatever the locale.
QString StampText(const QDate& d, int secondsOfDay)
{
    QString text;
    text.reserve(19);
    AppendDigits(text, d.year(), 4);
    text += QLatin1Char('/');
    AppendDigits(text, d.month(), 2);
    text += QLatin1Char('/');
    AppendDigits(text, d.day(), 2);
    text += QLatin1Char(' ');
    AppendDigits(text, secondsOfDay / 3600, 2);
    text += QLatin1Char(':');
    AppendDigits(text, secondsOfDay / 60 % 60, 2);
    text += QLatin1Char(':');
    AppendDigits(text, secondsOfDay % 60, 2);
    return text;
}

} // namespace

std::optional<LoggerStatus> ParseLoggerStatus(QByteArrayView reply)
{
    if (reply.size() != 5)
        return std::nullopt;
    LoggerStatus s;
    s.dataFlag = ByteAt(reply, 0);
    // The end address is big-endian: 0x80 0x00 gives 32768.
    s.endAddress = ByteAt(reply, 1) * 256 + ByteAt(reply, 2);
    s.samplingTime = ByteAt(reply, 3);
    return s;
}

bool LoggerEndAddressValid(int endAddress)
{
    return endAddress >= LoggerDataStart && endAddress <= LoggerCapacity;
}

bool LoggerHoldsData(const LoggerStatus& status)
{
    // An E of exactly 256 means an empty data area, even when the flag is set.
    return status.dataFlag != 0 && status.endAddress != LoggerDataStart;
}

int LoggerUploadLength(const LoggerStatus& status)
{
    if (!LoggerHoldsData(status) || !LoggerEndAddressValid(status.endAddress))
        return 0;
    return status.endAddress - LoggerDataStart;
}

QString LoggerFreeText(int endAddress)
{
    if (endAddress > 32750)
        return QStringLiteral("0.0 K");
    // (32768 - E) / 1024 rounded to tenths, halves up.
    const qint64 free = qint64(LoggerCapacity) - endAddress;
    // Integer rounding of free × 10 / 1024, with halves rounding up. For E = 256, (32512 × 20 +
    // 1024) / 2048 = 318, giving "31.8 K".
    const qint64 tenths = (free * 20 + 1024) / 2048;
    return TenthsText(tenths < 0 ? 0 : tenths) + QStringLiteral(" K");
}

QString LoggerProgressText(qint64 received, qint64 total)
{
    qint64 tenths = 0; // of a percent
    if (total > 0 && received > 0)
        tenths = (received * 2000 + total) / (2 * total);
    return TenthsText(tenths) + QStringLiteral("% Completed");
}

QByteArray MakeLoggerImage(const QByteArray& data)
{
    QByteArray image = data;
    // left() caps at the data size, so data of 4 or more bytes get a 7-byte sentinel.
    image += data.left(4);
    image += data.left(3);
    return image;
}

qsizetype LoggerDataLength(QByteArrayView image)
{
    const qsizetype size = image.size();
    if (size >= 4 + LoggerSentinelSize)
        return size - LoggerSentinelSize;
    // Data of n ≤ 3 bytes made an image of 3n bytes, since both left() calls return all n bytes.
    return size / 3; // 0..3 data bytes, each copied twice into a short sentinel
}

QString LoggerSetRowText(const LoggerSetRow& row)
{
    const QChar tab(u'\t');
    return QString::number(row.number) + tab + row.start + tab + row.unit1 + tab + row.unit2 + tab +
           QString::number(row.records);
}

QList<LoggerSetRow> SplitLoggerImage(QByteArrayView image, Reading& reading)
{
    const QByteArrayView data = DataOf(image);
    QList<LoggerSetRow> rows;
    int number = 1;
    for (const SetSpan& set : LocateSets(data)) {
        LoggerSetRow row;
        row.number = number++;
        row.offset = set.offset;
        row.records = set.records;
        // The six clock bytes after the marker are shown as stored, joined by "-".
        row.start = ClockText(data.sliced(set.offset + 4, ClockByteCount), u"-");
        DecodeFirstRecordUnits(data, set.offset, reading);
        row.unit1 = reading.Unit1;
        row.unit2 = reading.Unit2;
        rows.append(row);
    }
    return rows;
}

LoggerSetList ReadLoggerSet(QByteArrayView image, int setNumber, Reading& reading)
{
    LoggerSetList list;
    list.number = setNumber;
    const QByteArrayView data = DataOf(image);
    const std::vector<SetSpan> sets = LocateSets(data);
    // Set numbers run from 1 to the count that LocateSets finds. 0, negatives and numbers past the
    // end fail here.
    if (setNumber < 1 || static_cast<std::size_t>(setNumber) > sets.size()) {
        list.error = sets.empty() ? QStringLiteral("The logger memory holds no data set.")
                                  : QStringLiteral("There is no data set %1 in the logger memory.").arg(setNumber);
        return list;
    }
    const SetSpan set = sets[static_cast<std::size_t>(setNumber - 1)];
    const qsizetype p = set.offset;

    int field[6];
    for (int i = 0; i < 6; ++i)
        field[i] = BcdValue(ByteAt(data, p + 4 + i));
    const QDate date(2000 + field[0], field[1], field[2]);
    const QTime time(field[3], field[4], field[5]);
    if (field[0] < 0 || !date.isValid() || !time.isValid()) {
        list.error = QStringLiteral("Data set %1 has no valid start time (%2).")
                         .arg(setNumber)
                         .arg(ClockText(data.sliced(p + 4, ClockByteCount), u" "));
        return list;
    }
    list.startDate = date;
    list.startTime = time;
    list.interval = ByteAt(data, p + 10);
    list.records = set.records;

    // The caller's units are kept here and put back at the end. The failure paths above return
    // before anything is decoded.
    const QString keptUnit1 = reading.Unit1, keptUnit2 = reading.Unit2;
    DecodeFirstRecordUnits(data, p, reading);
    list.unit1 = reading.Unit1;
    list.unit2 = reading.Unit2;

    const qint64 startSeconds = time.msecsSinceStartOfDay() / 1000;
    list.rows.reserve(set.records);
    for (int i = 1; i <= set.records; ++i) {
        const qsizetype r = p + LoggerSetHeaderSize + qsizetype(LoggerRecordSize) * (i - 1);
        DecodeStatus(reading, ByteAt(data, r + 5));
        DecodeScale(reading, ByteAt(data, r + 6));
        DecodeValue(reading, ByteAt(data, r + 1), ByteAt(data, r + 2), ByteAt(data, r + 3), ByteAt(data, r + 4));
        // Stamps count seconds from the start of the start day and roll over whole days. For
        // example, a start of 23:59:50 with an interval of 20 stamps record 2 at 86410 s, which is
        // the next day at 00:00:10.
        const qint64 at = startSeconds + qint64(i - 1) * list.interval;
        list.rows.append({QString::number(i), StampText(date.addDays(at / 86400), static_cast<int>(at % 86400)),
                          reading.Value1, reading.Value2});
    }
    list.summary = QStringLiteral("%1  Records In No. %2  Set").arg(set.records).arg(setNumber);
    reading.Unit1 = keptUnit1;
    reading.Unit2 = keptUnit2;
    list.ok = true;
    return list;
}
