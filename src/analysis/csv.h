// Records as CSV (RFC 4180) for spreadsheets and data tools: a header row, then per record
// its number, its time as the PC's local time with the zone's offset at that instant, and
// the two values; CR LF after every row. A value that is not a number leaves its cell empty
// and is written, named by its column, in the last column ("A: OL").
#pragma once

#include "analysis/recordreader.h"

#include <QByteArray>
#include <QString>

class CsvWriter {
public:
    CsvWriter(const QString& unit1, const QString& unit2);

    // "record,time,<unit 1>,<unit 2>,text"
    QByteArray header() const;
    void appendRow(QByteArray& out, const Record& record) const;

private:
    QByteArray names_[2]; // the columns' names in the header and the text column
};

// One CSV field: quoted when it holds a comma, a quote or a line end; a text that a
// spreadsheet would run as a formula (it starts with "=", "+", "-" or "@") gets a leading "'".
// Latin-1 bytes are written as UTF-8.
void AppendCsvField(QByteArray& out, QByteArrayView text);
