// Reads the records of a data file, a list dump or a saved list file, or of several files of
// one recording given in order (the file and its continuation files), as one series: each
// record's number, its real instant and its two values. The bytes may come in pieces of any
// size, so that a large file is read without holding it whole; lines are split by the same
// line walk as the list windows' reader.
//
// Any bytes are accepted. A file whose first line is not the heading "No.s<TAB>Date Time..."
// is not a data file; lines that are no record (no number, no valid date and time) are left
// out and counted; a last line without its line end (cut off by a power loss) is left out.
#pragma once

#include "analysis/localtime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

enum class ValueKind : quint8 {
    Number,
    Overload,      // "OL"
    UnderOverload, // "-OL"
    Empty,
    Text, // any other text that is not a number
};

struct Value {
    ValueKind kind = ValueKind::Empty;
    double number = 0; // for a Number
    QByteArrayView text;
};

// A value text as the meter's display shows it: a finite decimal number with "." (the whole
// text), "OL", "-OL", empty, or other text.
Value ParseValue(QByteArrayView text);

struct Record {
    qint64 number = 0;
    qint64 local = 0; // the file's date and time as local seconds (see CivilSeconds)
    Instant at;
    Value value1, value2;
};

class RecordReader {
public:
    using Sink = std::function<void(const Record&)>;

    // `sink` hears every record in order; its views are valid during the call only.
    explicit RecordReader(Sink sink, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // A file of the series begins (its name is for messages); its first line is its heading.
    void beginFile(const QString& name);
    // The file's next bytes.
    void feed(QByteArrayView bytes);
    // One line of the file without its line end: cells joined by TABs, quotes removed (as
    // ForEachListLine gives them). feed() calls it; a list's rows can be given directly.
    void line(const char* begin, const char* end);
    // The file ends. False when it was no data file or its units differ from the files
    // before it; error() then says why and the series should not be used.
    bool endFile();

    QString error() const { return error_; }
    // What was left out, one message per file and kind.
    QStringList warnings() const { return warnings_; }
    // The units of the first file's heading.
    QString unit1() const { return unit1_; }
    QString unit2() const { return unit2_; }
    bool hasHeading() const { return unitsKnown_; }
    qint64 records() const { return records_; }

private:
    void heading(const char* begin, const char* end);
    void flushSkipped();

    Sink sink_;
    LocalTimeResolver resolver_;
    QString name_;
    QByteArray carry_;      // the start of a line whose end has not come yet
    bool overlong_ = false; // the carried line passed the longest line kept
    bool inFile_ = false;
    bool fileHeading_ = false; // the current file's heading has been read
    bool unitsKnown_ = false;
    bool sawBytes_ = false;
    QString unit1_, unit2_;
    QString error_;
    QStringList warnings_;
    qint64 lineNumber_ = 0;
    qint64 records_ = 0;
    qint64 skipped_ = 0, firstSkipped_ = 0;
    qint64 lastLocal_ = 0;
    bool haveLast_ = false;
    bool fileHasRecords_ = false;
};
