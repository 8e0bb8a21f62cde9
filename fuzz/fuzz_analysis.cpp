// libFuzzer entry point: any bytes through the analysis reader as one file, whole and in
// pieces of a size the input picks; both must read the same records, the same error and the
// same warnings. The records then go through the figures, the report and the CSV rows.
#include "analysis/csv.h"
#include "analysis/recordreader.h"
#include "analysis/report.h"
#include "analysis/statistics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

struct Reading {
    QList<qint64> numbers, instants;
    QByteArray csv;
    QString error;
    QStringList warnings;
    StatisticsBuilder builder;
};

void Read(Reading& out, QByteArrayView bytes, qsizetype piece) {
    std::optional<CsvWriter> csv;
    RecordReader reader([&](const Record& r) {
        out.numbers << r.number;
        out.instants << r.at.utc;
        out.builder.add(r);
        if (!csv)
            csv.emplace(QStringLiteral("A"), QStringLiteral("Hz"));
        csv->appendRow(out.csv, r);
    });
    reader.beginFile(QStringLiteral("fuzz.pwq"));
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    if (!reader.endFile())
        out.error = reader.error();
    out.warnings = reader.warnings();
    out.builder.setUnits(reader.unit1(), reader.unit2());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with summer time, so that repeated and skipped hours are met.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    Reading whole, pieces;
    Read(whole, bytes, std::max<qsizetype>(1, bytes.size()));
    Read(pieces, bytes, 1 + data[0] % 64);
    if (whole.numbers != pieces.numbers || whole.instants != pieces.instants || whole.csv != pieces.csv ||
        whole.error != pieces.error || whole.warnings != pieces.warnings)
        __builtin_trap();

    const Statistics s = whole.builder.figures(1.5, -1.5);
    if (s.records != whole.numbers.size())
        __builtin_trap();
    for (const Gap& g : s.gaps)
        if (g.seconds <= 3 * s.medianSpacing)
            __builtin_trap();
    for (const Spell& sp : s.spells)
        if (sp.records < 1 || sp.seconds < 0)
            __builtin_trap();
    StatisticsJson(s, QTimeZone::systemTimeZone());
    StatisticsText(s, QTimeZone::systemTimeZone());
    return 0;
}
