// Data file, list dump and saved list lines, their printed layout, continuation and dump
// names, and the reader that takes all three kinds of file back into grid rows.
#include "recording/datafile.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr char Tab = '\t';
constexpr char LineEnd[] = "\r\n";

// The reader keeps at most this many bytes of one line and this many cells of one row, so
// that a file without line ends (or with a huge one) cannot take unbounded memory per row.
constexpr qsizetype MaxLineBytes = 64 * 1024;
constexpr qsizetype MaxCellsPerRow = 1024;

QByteArray CellsLine(const QStringList& cells, bool quoted)
{
    QByteArray line;
    if (quoted)
        line += '"';
    for (const QString& cell : cells) {
        line += cell.toLatin1();
        line += Tab;
    }
    if (quoted)
        line += '"';
    line += LineEnd;
    return line;
}

// Two-digit (or longer) decimal of a date or time field, independent of the locale.
void AppendNumber(QString& out, int value, int width)
{
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Splits one line (without its line end) at TABs into cells, dropping trailing empty cells.
// A cell equal to the same cell of the previous row shares its text (units, a steady
// frequency, a held reading): no allocation, and less memory for a large file.
QStringList SplitCells(const char* begin, const char* end, const QStringList& previous)
{
    qsizetype tabs = 0;
    for (const char* q = begin; (q = static_cast<const char*>(std::memchr(q, Tab, end - q))); ++q)
        ++tabs;
    QStringList cells;
    cells.reserve(std::min(tabs + 1, MaxCellsPerRow));
    const char* p = begin;
    while (cells.size() < MaxCellsPerRow) {
        const void* tab = std::memchr(p, Tab, static_cast<std::size_t>(end - p));
        const char* cellEnd = tab ? static_cast<const char*>(tab) : end;
        const qsizetype column = cells.size();
        const QLatin1StringView text(p, cellEnd - p);
        if (text.isEmpty())
            cells.append(QString());
        else if (column < previous.size() && previous[column] == text)
            cells.append(previous[column]);
        else
            cells.append(QString(text));
        if (!tab)
            break;
        p = cellEnd + 1;
    }
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
    return cells;
}

} // namespace

QByteArray HeadingLine(const QString& unit1, const QString& unit2)
{
    return "No.s\tDate Time\t" + unit1.toLatin1() + Tab + unit2.toLatin1() + LineEnd;
}

QString RecordText(const QDateTime& when, const QString& value1, const QString& value2)
{
    const QDate date = when.date();
    const QTime time = when.time();
    QString text;
    text.reserve(21 + value1.size() + value2.size());
    AppendNumber(text, date.year(), 4);
    text += QLatin1Char('/');
    AppendNumber(text, date.month(), 2);
    text += QLatin1Char('/');
    AppendNumber(text, date.day(), 2);
    text += QLatin1Char(' ');
    AppendNumber(text, time.hour(), 2);
    text += QLatin1Char(':');
    AppendNumber(text, time.minute(), 2);
    text += QLatin1Char(':');
    AppendNumber(text, time.second(), 2);
    text += QLatin1Char(Tab) + value1 + QLatin1Char(Tab) + value2;
    return text;
}

QByteArray RecordLine(qint64 number, const QString& recordText)
{
    return QByteArray::number(number) + Tab + recordText.toLatin1() + LineEnd;
}

QString ContinuationFileName(const QString& path, int n)
{
    // Only the file's own name is looked at: a "." in a folder name (~/.local, data.2026)
    // must not send the continuation into another folder. Dots that start the name (a
    // hidden file) are part of the name, not the start of its extension.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype searchFrom = nameStart;
    while (searchFrom < path.size() && path[searchFrom] == QLatin1Char('.'))
        ++searchFrom;
    const qsizetype dot = path.indexOf(QLatin1Char('.'), searchFrom);
    const QString suffix = QLatin1Char('-') + QString::number(n);
    if (dot < 0)
        return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

QByteArray DumpLine(const QStringList& cells) { return CellsLine(cells, false); }

QByteArray SavedListLine(const QStringList& cells) { return CellsLine(cells, true); }

QString DumpFileName(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    QString name;
    AppendNumber(name, date.month(), 2);
    AppendNumber(name, date.day(), 2);
    AppendNumber(name, time.hour(), 2);
    AppendNumber(name, time.minute(), 2);
    AppendNumber(name, time.second(), 2);
    return name + QStringLiteral(".pwq");
}

QString PrintLine(const QStringList& cells)
{
    // A cell wider than its column is printed whole and pushes the rest of the line right:
    // cutting it would lose part of a reading.
    static constexpr int widths[4] = {7, 21, 8, 8};
    QString line;
    for (int column = 0; column < 4; ++column) {
        const QString cell = column < cells.size() ? cells[column] : QString();
        line += cell.rightJustified(widths[column], QLatin1Char(' '), false);
    }
    return line;
}

QString PrintRuleLine() { return QString(46, QLatin1Char('-')); }

void ForEachListLine(QByteArrayView data, const std::function<void(const char* begin, const char* end)>& row)
{
    const char* p = data.data();
    const char* const end = p + data.size();
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* const rawEnd = lf ? static_cast<const char*>(lf) : end;
        const char* const next = lf ? rawEnd + 1 : end;

        // NUL bytes around a line are what a power loss leaves (zero-filled blocks): padding.
        const char* lineBegin = p;
        const char* lineEnd = rawEnd;
        while (lineEnd > lineBegin && (lineEnd[-1] == '\r' || lineEnd[-1] == '\0'))
            --lineEnd;
        while (lineBegin < lineEnd && *lineBegin == '\0')
            ++lineBegin;
        if (lineBegin == lineEnd) {
            // Nothing after the last line end, or a line of padding only: no row. An empty
            // line between others stays an (empty) row.
            const bool padding = std::memchr(p, '\0', static_cast<std::size_t>(rawEnd - p)) != nullptr;
            if (!lf || padding) {
                p = next;
                continue;
            }
        }
        if (lineEnd - lineBegin > MaxLineBytes)
            lineEnd = lineBegin + MaxLineBytes;
        // A saved list line is enclosed in double quotes; a truncated one may miss the closing one.
        if (lineBegin < lineEnd && *lineBegin == '"') {
            ++lineBegin;
            if (lineBegin < lineEnd && lineEnd[-1] == '"')
                --lineEnd;
        }
        // Every byte from `next` on is still unread: the callback may overwrite the line and
        // anything before it.
        row(lineBegin, lineEnd);
        p = next;
    }
}

QList<QStringList> ParseListFile(QByteArrayView data)
{
    QList<QStringList> rows;
    if (data.isEmpty())
        return rows;
    qsizetype lineCount = 1;
    const char* const end = data.data() + data.size();
    for (const char* q = data.data(); (q = static_cast<const char*>(std::memchr(q, '\n', end - q))); ++q)
        ++lineCount;
    rows.reserve(lineCount);
    ForEachListLine(data, [&rows](const char* begin, const char* lineEnd) {
        rows.append(SplitCells(begin, lineEnd, rows.isEmpty() ? QStringList() : rows.constLast()));
    });
    return rows;
}

const char* KeptCellsEnd(const char* begin, const char* end, qsizetype maxCells, qsizetype* kept)
{
    // Trailing empty cells are dropped first (among the first MaxCellsPerRow), then the row
    // keeps its first maxCells cells.
    const char* lastFilledEnd = begin; // end of the last non-empty cell among the first maxCells
    qsizetype filled = 0;              // cells up to and with that one
    const char* capEnd = nullptr;      // end of cell maxCells - 1
    bool filledBeyondCap = false;
    const char* p = begin;
    for (qsizetype cell = 0; cell < MaxCellsPerRow; ++cell) {
        const void* tab = std::memchr(p, Tab, static_cast<std::size_t>(end - p));
        const char* cellEnd = tab ? static_cast<const char*>(tab) : end;
        if (cell < maxCells) {
            if (cellEnd > p) {
                lastFilledEnd = cellEnd;
                filled = cell + 1;
            }
            if (cell == maxCells - 1)
                capEnd = cellEnd;
        } else if (cellEnd > p) {
            filledBeyondCap = true;
            break;
        }
        if (!tab)
            break;
        p = cellEnd + 1;
    }
    if (kept)
        *kept = filledBeyondCap ? maxCells : filled;
    return filledBeyondCap ? capEnd : lastFilledEnd;
}
