// Data files, list files and printouts of readings: pure text building and parsing.
//
// Data file (extension .pwq), ASCII, CR LF after every line, TAB between fields:
//   No.s<TAB>Date Time<TAB><unit1><TAB><unit2>
//   <n><TAB>yyyy/mm/dd hh:mm:ss<TAB><value1><TAB><value2>
// A list dump writes the same lines with a TAB after every field; a saved list file also
// encloses every line in double quotes. The reader takes all three.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

constexpr qint64 RecordsPerFile = 86400;

// "No.s<TAB>Date Time<TAB>unit1<TAB>unit2<CR><LF>"
QByteArray HeadingLine(const QString& unit1, const QString& unit2);

// The sample text without its number: "yyyy/mm/dd hh:mm:ss<TAB>value1<TAB>value2".
QString RecordText(const QDateTime& when, const QString& value1, const QString& value2);

// "<n><TAB><recordText><CR><LF>"
QByteArray RecordLine(qint64 number, const QString& recordText);

// Name of continuation file n of a recording: "-n" goes before the first "." of the file's
// own name (never into a folder name), or at the end when the name has no ".".
QString ContinuationFileName(const QString& path, int n);

// A grid row as a list dump line: every cell followed by a TAB, then CR LF.
QByteArray DumpLine(const QStringList& cells);
// A grid row as a saved list line: a double quote, every cell followed by a TAB, a double quote, CR LF.
QByteArray SavedListLine(const QStringList& cells);
// The name of a list dump: "mmddhhnnss.pwq".
QString DumpFileName(const QDateTime& when);

// A grid row as a printed line: cells right-aligned to 7, 21, 8 and 8 characters.
QString PrintLine(const QStringList& cells);
// The line printed under the heading row.
QString PrintRuleLine(); // 46 dashes

// Reads a data file, a list dump or a saved list file: one row per line, the cells split at
// TABs, the double quotes around a saved line removed, trailing empty cells dropped. A CR LF,
// a lone LF or the end of the data ends a line; NUL bytes and a truncated last line are
// taken as they stand. Any bytes are accepted.
// NUL bytes at either end of a line are padding and dropped (a line of NULs gives no row); a
// comma is an ordinary character; a line keeps its first 64 KiB and at most 1024 cells.
QList<QStringList> ParseListFile(QByteArrayView data);

// The line walk of ParseListFile: calls `row` with the bytes of each row's cells (TAB-separated,
// line end, padding and quotes removed, at most 64 KiB), in order. The callback may overwrite
// the bytes of the line it is given and of every line before it (a reader can compact the
// buffer in place).
void ForEachListLine(QByteArrayView data, const std::function<void(const char* begin, const char* end)>& row);
// The end of the cells ParseListFile keeps of a row's bytes [begin, end) when a row keeps at
// most `maxCells` cells: trailing empty cells dropped, then the first `maxCells` cells. The
// number of cells kept goes to *kept when given.
const char* KeptCellsEnd(const char* begin, const char* end, qsizetype maxCells, qsizetype* kept = nullptr);
