// The meter's data logger as the program downloads it, and the pure logic over it: the
// status reply, the free-memory and progress texts, the image with its sentinel, the split
// into data sets and the listing of one set. No widgets and no port: a command-line front end
// can use it with QtCore alone.
//
// Bytes handled here:
//   "Y" reply (5 bytes): data flag (0 = empty), end address E high, E low, sampling time, unused.
//   "U" reply: the logger memory from address 256 to E - 1, L = E - 256 bytes, holding data sets
//   back to back from its first byte:
//     0x00 0x55 0xAA 0x00  set marker
//     yy mm dd hh nn ss    start of the set, BCD clock bytes (see clockbytes.h)
//     interval             seconds between records, 0..255
//     N records of 7 bytes: function, four value bytes, status, scale (a live frame's bytes 1..7)
//
// Every reader here is bounded by the data it is given: markers inside record data, a set cut
// short, a marker at an odd offset or a start that is no date give a row or a failure, never a
// read outside the image.
#pragma once

#include "meter/reading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

constexpr int LoggerCapacity = 32768;  // addresses 0..32767, shown as "32 K"
constexpr int LoggerDataStart = 256;   // the first address of the data area
constexpr int LoggerSetHeaderSize = 11; // marker, six clock bytes, interval
constexpr int LoggerRecordSize = 7;
constexpr int LoggerSentinelSize = 7;
inline constexpr char LoggerSetMarker[4] = {'\x00', '\x55', '\xAA', '\x00'};

// The reply to "Y".
struct LoggerStatus {
    int dataFlag = 0;     // 0: the logger holds no data
    int endAddress = 0;   // E, the first free address
    int samplingTime = 0; // the logger's sampling time in seconds
};

// The status in a reply of exactly 5 bytes; nullopt for any other length.
std::optional<LoggerStatus> ParseLoggerStatus(QByteArrayView reply);

// Whether E lies within 256..32768, the only end addresses the logger can have.
bool LoggerEndAddressValid(int endAddress);

// Whether the logger holds data: the flag is set and E is above 256.
bool LoggerHoldsData(const LoggerStatus& status);

// The number of bytes "U" sends for this status: E - 256 when the logger holds data and E is
// valid, else 0.
int LoggerUploadLength(const LoggerStatus& status);

// The free memory for end address E: "0.0 K" above 32750, else (32768 - E) / 1024 with one
// decimal and no leading zero below 1 ("31.8 K", ".8 K").
QString LoggerFreeText(int endAddress);

// The transfer's progress: received / total as a percentage with one decimal and no leading
// zero below 1, then "% Completed" ("37.5% Completed", "100.0% Completed").
QString LoggerProgressText(qint64 received, qint64 total);

// The image kept after a transfer: the data followed by the sentinel (data bytes 1 to 4, then
// data bytes 1 to 3; shorter when the data are).
QByteArray MakeLoggerImage(const QByteArray& data);

// The length of the data in an image made by MakeLoggerImage (its size less the sentinel).
qsizetype LoggerDataLength(QByteArrayView image);

// One data set as the memory window lists it.
struct LoggerSetRow {
    int number = 0;      // from 1, in image order
    QString start;       // the start as stored: "yy/mm/dd-hh:nn:ss", each byte as two hex digits
    QString unit1, unit2; // the units of the set's first record
    int records = 0;     // N, at least 1
    qsizetype offset = 0; // where the set's marker starts in the image
};

// The grid row of a set: number, start, unit 1, unit 2, records, TAB-separated.
QString LoggerSetRowText(const LoggerSetRow& row);

// Splits an image (as MakeLoggerImage made it) into its data sets. A set starts at a marker;
// its records run to the next marker at a record boundary or to the end of the data, and only
// complete records count (the first record always counts, whatever its bytes). Bytes before a
// marker are skipped; a marker with no complete record after its header ends the split.
// The units come from decoding the first record into `reading` as the live display does
// (function byte, and the status byte for a power reading): with no unit bit the units of the
// previous decode stay, and `reading` keeps what the last decode left in it.
QList<LoggerSetRow> SplitLoggerImage(QByteArrayView image, Reading& reading);

// One data set listed record by record.
struct LoggerSetList {
    bool ok = false;
    QString error;        // why the set could not be listed, when !ok
    int number = 0;
    int records = 0;
    QDate startDate;
    QTime startTime;
    int interval = 0;     // seconds
    QString unit1, unit2; // the list's headings for the two values
    // One row per record: number (from 1), "YYYY/MM/DD hh:nn:ss", Value1, Value2. Record i is
    // stamped (i - 1) x interval seconds after the start, by calendar arithmetic.
    QList<QStringList> rows;
    QString summary;      // "N  Records In No. k  Set"
};

// Lists set number `setNumber` (from 1, as SplitLoggerImage numbers them). Each record's
// status, scale and value bytes are decoded into `reading`; the units come from the first
// record as in the split. On success `reading` gets its units back and keeps the flags and
// values of the last record; a set that does not exist or whose start is no valid date fails
// with `reading` untouched.
LoggerSetList ReadLoggerSet(QByteArrayView image, int setNumber, Reading& reading);
