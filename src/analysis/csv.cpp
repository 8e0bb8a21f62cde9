/*
 * Turns records into CSV bytes. AppendCsvField quotes or guards one field. CsvWriter takes its two
 * value-column names from the units, then builds the header and each row. A row holds the number,
 * the ISO time with its offset and the two number texts. A last text cell gathers every value that
 * is neither a number nor empty, named by its column.
 */
#include "analysis/csv.h"

namespace {

constexpr char RowEnd[] = "\r\n";

bool Plain(QByteArrayView text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || u >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// A leading '=', '+', '-', '@', TAB or CR marks a formula field, which is then always quoted with
// a ' after the opening quote, so "-OL" becomes "'-OL". Bytes at or above 0x80 are taken as
// Latin-1 and written as two UTF-8 bytes.
void AppendCsvField(QByteArray& out, QByteArrayView text) {
    const bool formula = !text.isEmpty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' ||
                                             text[0] == '@' || text[0] == '\t' || text[0] == '\r');
    if (Plain(text) && !formula) {
        out.append(text);
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (static_cast<unsigned char>(c) >= 0x80)
            out += QString(QChar(static_cast<unsigned char>(c))).toUtf8();
        else
            out += c;
    }
    out += '"';
}

CsvWriter::CsvWriter(const QString& unit1, const QString& unit2) {
    names_[0] = unit1.isEmpty() ? QByteArray("value1") : unit1.toLatin1();
    names_[1] = unit2.isEmpty() ? QByteArray("value2") : unit2.toLatin1();
}

QByteArray CsvWriter::header() const {
    QByteArray out = "record,time,";
    AppendCsvField(out, names_[0]);
    out += ',';
    AppendCsvField(out, names_[1]);
    return out + ",text" + RowEnd;
}

void CsvWriter::appendRow(QByteArray& out, const Record& r) const {
    out += QByteArray::number(r.number);
    out += ',';
    AppendIsoTime(out, r.at.utc, r.at.offset);
    QByteArray texts;
    const Value* values[2] = {&r.value1, &r.value2};
    for (int i = 0; i < 2; ++i) {
        out += ',';
        const Value& v = *values[i];
        // Only a Number fills its own column. Overload, UnderOverload and Text go to the text
        // cell, as in "A: OL; Hz: abc", and an Empty value leaves both cells untouched.
        if (v.kind == ValueKind::Number) {
            out.append(v.text); // the meter's own digits, with "."
        } else if (v.kind != ValueKind::Empty) {
            if (!texts.isEmpty())
                texts += "; ";
            texts += names_[i] + ": " + v.text.toByteArray();
        }
    }
    out += ',';
    AppendCsvField(out, texts);
    out += RowEnd;
}
