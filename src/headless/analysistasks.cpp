#include "headless/analysistasks.h"

#include "analysis/csv.h"
#include "analysis/recordreader.h"
#include "analysis/report.h"
#include "analysis/statistics.h"
#include "headless/console.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Bytes read from a file at a time: large enough for few system calls, small beside a file.
constexpr qint64 ReadPiece = 1024 * 1024;
// CSV bytes gathered before they are written.
constexpr qsizetype WritePiece = 256 * 1024;
// Bytes of a short record line ("1<TAB>2026/01/01 00:00:00<TAB>1.5<TAB><CR><LF>" and a few
// more): room is made for the records of that many bytes each, which rarely falls short.
constexpr qint64 ShortRecordLine = 32;
constexpr qint64 MaxReservedRecords = 8 * 1024 * 1024;

bool ReadDataFile(const QString& path, RecordReader& reader, QString* error) {
    const QFileInfo info(path);
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, why);
        return false;
    };
    if (info.isDir())
        return fail(QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("it is not a regular file")); // a pipe or device may never end
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    reader.beginFile(path);
    QByteArray piece(ReadPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return fail(file.errorString());
        if (got == 0)
            break;
        reader.feed(QByteArrayView(piece.constData(), got));
    }
    if (!reader.endFile()) {
        *error = reader.error();
        return false;
    }
    return true;
}

void Report(const RecordReader& reader, const Console& console) {
    for (const QString& w : reader.warnings())
        console.err(w);
}

} // namespace

bool ReadDataFiles(const QStringList& paths, RecordReader& reader, QString* error) {
    for (const QString& path : paths)
        if (!ReadDataFile(path, reader, error))
            return false;
    return true;
}

ExitCode RunStats(const CommandLine& line, const Console& console) {
    StatisticsBuilder builder;
    qint64 bytes = 0;
    for (const QString& path : line.files)
        bytes += std::max<qint64>(0, QFileInfo(path).size());
    // Room is made once the first record shows that the files are data files, and for no
    // more records than the cap: a huge file of other bytes reserves nothing.
    bool reserved = false;
    RecordReader reader([&](const Record& r) {
        if (!reserved) {
            builder.reserve(std::min(bytes / ShortRecordLine, MaxReservedRecords));
            reserved = true;
        }
        builder.add(r);
    });
    QString error;
    const bool ok = ReadDataFiles(line.files, reader, &error);
    Report(reader, console);
    if (!ok) {
        console.err(error);
        return ExitCode::Usage;
    }
    builder.setUnits(reader.unit1(), reader.unit2());
    const Statistics s = builder.figures(line.above, line.below);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The console ends each text with a line end itself: it gets whole lines, and the start
    // of a line waits for the next piece.
    QByteArray pending;
    const auto write = [&](const QByteArray& piece) {
        pending += piece;
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        console.out(QString::fromUtf8(pending.constData(), end));
        pending.remove(0, end + 1);
    };
    if (line.json)
        WriteStatisticsJson(s, zone, write);
    else
        WriteStatisticsText(s, zone, write);
    if (!pending.isEmpty())
        console.out(QString::fromUtf8(pending));
    return ExitCode::Ok;
}

ExitCode RunExport(const CommandLine& line, const Console& console) {
    const QFileInfo out(line.output);
    for (const QString& input : line.files)
        if (out.exists() && out.canonicalFilePath() == QFileInfo(input).canonicalFilePath()) {
            console.err(
                QStringLiteral("%1 is one of the files to export: the CSV file needs a name of its own")
                    .arg(line.output));
            return ExitCode::Usage;
        }
    if (out.isDir()) {
        console.err(QStringLiteral("%1 is a folder; give the CSV file's name").arg(line.output));
        return ExitCode::File;
    }
    if (out.exists() && !line.overwrite) {
        console.err(QStringLiteral("%1 exists; --overwrite replaces it").arg(line.output));
        return ExitCode::File;
    }
    QSaveFile file(line.output);
    if (!file.open(QIODevice::WriteOnly)) {
        console.err(QStringLiteral("%1 could not be created: %2").arg(line.output, file.errorString()));
        return ExitCode::File;
    }

    std::optional<CsvWriter> csv;
    QByteArray buffer;
    bool writeFailed = false;
    const auto flush = [&] {
        if (!writeFailed && !buffer.isEmpty() && file.write(buffer) != buffer.size())
            writeFailed = true;
        buffer.clear();
    };
    RecordReader* readerPtr = nullptr;
    RecordReader reader([&](const Record& r) {
        if (!csv) { // the first file's heading is known by its first record
            csv.emplace(readerPtr->unit1(), readerPtr->unit2());
            buffer += csv->header();
        }
        csv->appendRow(buffer, r);
        if (buffer.size() >= WritePiece)
            flush();
    });
    readerPtr = &reader;
    QString error;
    const bool ok = ReadDataFiles(line.files, reader, &error);
    Report(reader, console);
    if (!ok) {
        file.cancelWriting();
        console.err(error);
        return ExitCode::Usage;
    }
    if (!csv)
        buffer += CsvWriter(reader.unit1(), reader.unit2()).header();
    flush();
    if (writeFailed || !file.commit()) {
        console.err(QStringLiteral("%1 could not be written: %2").arg(line.output, file.errorString()));
        return ExitCode::File;
    }
    return ExitCode::Ok;
}
