/*
 * Splits the bytes of one or more files into lines, checks each file's heading and units, and
 * hands every other valid line to the sink as a Record. feed() keeps an unfinished line in carry_
 * across pieces and passes whole lines through ForEachListLine to line(). line() takes the first
 * line as the heading, then parses number, time and two values, resolving local times through one
 * LocalTimeResolver shared by all files. Each file needs beginFile(), its feeds, then endFile(),
 * which handles the unended tail and the missing heading and emits the skipped-line warning.
 */
#include "analysis/recordreader.h"

#include "recording/datafile.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A line longer than this is no record and no heading; the rest of it is dropped unread.
constexpr qsizetype MaxCarry = 64 * 1024;
// The line walk keeps the first 64 KiB of a longer line: a row this long may be cut, and is
// taken as no record, whether it came whole or in pieces.
constexpr qsizetype MaxRow = 60 * 1024;

// Returns the text up to the next TAB or the end, moving p past the TAB. At the end it returns an
// empty view and leaves p there, so missing cells read as empty.
QByteArrayView Cell(const char*& p, const char* end) {
    const void* tab = std::memchr(p, '\t', static_cast<size_t>(end - p));
    const char* cellEnd = tab ? static_cast<const char*>(tab) : end;
    const QByteArrayView cell(p, cellEnd - p);
    p = tab ? cellEnd + 1 : end;
    return cell;
}

// Plain digits only, with no sign or space. At most 18 digits always fits a qint64, and from_chars
// must consume the whole text.
bool WholeNumber(QByteArrayView text, qint64& value) {
    if (text.isEmpty() || text.size() > 18 || text[0] < '0' || text[0] > '9')
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

} // namespace

Value ParseValue(QByteArrayView text) {
    Value v;
    v.text = text;
    if (text.isEmpty()) {
        v.kind = ValueKind::Empty;
        return v;
    }
    if (text == "OL") {
        v.kind = ValueKind::Overload;
        return v;
    }
    if (text == "-OL") {
        v.kind = ValueKind::UnderOverload;
        return v;
    }
    // from_chars also reads "inf", "nan" and hex-less exponents; only digits, a sign, a point
    // and an exponent make a reading.
    const char c = text[0];
    // The first character gates the parse, so "inf" and "nan" become Text. A leading '+' is
    // skipped before from_chars, and a trailing unit as in "1.5V" leaves text unread, making it
    // Text.
    const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+';
    const char* begin = text.data() + (c == '+' ? 1 : 0);
    double number = 0;
    const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), number);
    if (numeric && ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(number)) {
        v.kind = ValueKind::Number;
        v.number = number;
    } else {
        v.kind = ValueKind::Text;
    }
    return v;
}

RecordReader::RecordReader(Sink sink, const QTimeZone& zone) : sink_(std::move(sink)), resolver_(zone) {}

// Resets per-file state only. Units, the last local time, the resolver, records_, warnings and
// error_ carry over, so each later file is checked against the earlier ones.
void RecordReader::beginFile(const QString& name) {
    name_ = name;
    carry_.clear();
    overlong_ = false;
    inFile_ = true;
    fileHeading_ = false;
    sawBytes_ = false;
    lineNumber_ = 0;
    skipped_ = 0;
    fileHasRecords_ = false;
}

void RecordReader::feed(QByteArrayView bytes) {
    if (!inFile_ || !error_.isEmpty() || bytes.isEmpty())
        return;
    sawBytes_ = true;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const void* lastLf = memrchr(p, '\n', static_cast<size_t>(end - p));
    // No line end in this piece: the bytes join the carry, capped at MaxCarry + 1 so that
    // overlong_ can be set, and nothing further of that line is kept.
    if (!lastLf) {
        if (!overlong_) {
            carry_.append(p, std::min<qsizetype>(end - p, MaxCarry + 1 - carry_.size()));
            overlong_ = carry_.size() > MaxCarry;
        }
        return;
    }
    const char* const whole = static_cast<const char*>(lastLf) + 1; // bytes before it end in a line end
    const auto walk = [this](const char* b, const char* e) { line(b, e); };
    // The carry is completed by the bytes up to the first LF, which exists because lastLf does. A
    // carry "1\t2" and a piece "3\n4" give the line "1\t23", and "4" is carried on.
    if (!carry_.isEmpty() || overlong_) {
        const void* firstLf = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* const rest = static_cast<const char*>(firstLf) + 1;
        if (!overlong_)
            carry_.append(p, std::min<qsizetype>(rest - p, MaxCarry + 1 - carry_.size()));
        if (overlong_ || carry_.size() > MaxCarry)
            line(nullptr, nullptr); // a line too long to be anything: counted as no record
        else
            ForEachListLine(carry_, walk);
        carry_.clear();
        overlong_ = false;
        p = rest;
    }
    if (p < whole)
        ForEachListLine(QByteArrayView(p, whole - p), walk);
    if (whole < end) {
        carry_.append(whole, std::min<qsizetype>(end - whole, MaxCarry + 1));
        overlong_ = carry_.size() > MaxCarry;
    }
}

void RecordReader::heading(const char* begin, const char* end) {
    const char* p = begin;
    const QByteArrayView number = Cell(p, end);
    const QByteArrayView time = Cell(p, end);
    if (number != "No.s" || time != "Date Time") {
        error_ = QStringLiteral("%1 is not a data file: its first line is not the heading \"No.s, Date Time, "
                                "units\"")
                     .arg(name_);
        return;
    }
    const QString unit1 = QString::fromLatin1(Cell(p, end));
    const QString unit2 = QString::fromLatin1(Cell(p, end));
    if (!unitsKnown_) {
        unit1_ = unit1;
        unit2_ = unit2;
        unitsKnown_ = true;
    } else if (unit1 != unit1_ || unit2 != unit2_) {
        error_ = QStringLiteral("%1 holds %2/%3, the files before it %4/%5: give the files of one recording")
                     .arg(name_, unit1, unit2, unit1_, unit2_);
    }
}

void RecordReader::line(const char* begin, const char* end) {
    if (!error_.isEmpty())
        return;
    ++lineNumber_;
    // An over-long row is treated like an overlong carry, so the verdict does not depend on where
    // the pieces were cut.
    if (begin && end - begin > MaxRow)
        begin = end = nullptr;
    if (!fileHeading_) {
        fileHeading_ = true;
        if (!begin) {
            error_ =
                QStringLiteral("%1 is not a data file: its first line is not the heading \"No.s, Date Time, "
                               "units\"")
                    .arg(name_);
            return;
        }
        heading(begin, end);
        return;
    }
    // Empty lines are dropped without counting as skipped.
    if (begin && begin == end)
        return; // an empty line holds nothing to leave out
    Record r;
    bool ok = begin != nullptr;
    if (ok) {
        const char* p = begin;
        const QByteArrayView number = Cell(p, end);
        const QByteArrayView time = Cell(p, end);
        const std::optional<qint64> local = ParseFileTime(time.data(), time.size());
        ok = WholeNumber(number, r.number) && local;
        if (ok) {
            r.local = *local;
            r.value1 = ParseValue(Cell(p, end));
            r.value2 = ParseValue(Cell(p, end));
        }
    }
    if (!ok) {
        // Only the count and the first skipped line number are kept. flushSkipped turns them into
        // one warning per file.
        if (skipped_++ == 0)
            firstSkipped_ = lineNumber_;
        return;
    }
    // Compared only for a file's first record against the previous file's last, so a step back
    // inside a file, such as the repeated hour, warns nothing.
    if (!fileHasRecords_ && haveLast_ && r.local < lastLocal_)
        warnings_ << QStringLiteral("%1 starts before the file before it ends: give the files in the order "
                                    "they were recorded")
                         .arg(name_);
    fileHasRecords_ = true;
    haveLast_ = true;
    lastLocal_ = r.local;
    r.at = resolver_.resolve(r.local);
    ++records_;
    sink_(r);
}

void RecordReader::flushSkipped() {
    if (skipped_ == 1)
        warnings_ << QStringLiteral("%1: line %2 is no record; left out").arg(name_).arg(firstSkipped_);
    else if (skipped_ > 1)
        warnings_ << QStringLiteral("%1: %2 lines are no records (the first is line %3); left out")
                         .arg(name_)
                         .arg(skipped_)
                         .arg(firstSkipped_);
    skipped_ = 0;
}

bool RecordReader::endFile() {
    // Outside a file it only repeats the verdict.
    if (!inFile_)
        return error_.isEmpty();
    inFile_ = false;
    if (error_.isEmpty()) {
        // What remains had no line end: padding a power loss left, or a line it cut short.
        qsizetype size = carry_.size();
        // Trailing NULs and CRs and leading NULs are trimmed, so a tail of padding alone is
        // dropped silently.
        while (size > 0 && (carry_[size - 1] == '\0' || carry_[size - 1] == '\r'))
            --size;
        qsizetype start = 0;
        while (start < size && carry_[start] == '\0')
            ++start;
        if (overlong_) {
            line(nullptr, nullptr);
        } else if (start < size) {
            // Before the heading the unended tail may be the heading itself, as in a one-line file
            // with no LF. After it, a cut record is warned about and left out.
            if (!fileHeading_) {
                ForEachListLine(QByteArrayView(carry_.constData() + start, size - start),
                                [this](const char* b, const char* e) { line(b, e); });
            } else {
                warnings_
                    << QStringLiteral("%1: the last line has no line end (cut short?); left out").arg(name_);
            }
        }
    }
    carry_.clear();
    overlong_ = false;
    if (error_.isEmpty() && !fileHeading_)
        error_ = sawBytes_ ? QStringLiteral("%1 is not a data file: it holds no line").arg(name_)
                           : QStringLiteral("%1 is empty: no data file").arg(name_);
    flushSkipped();
    return error_.isEmpty();
}
