// libFuzzer entry point: any bytes as a downloaded logger memory, split into data sets and
// every set listed, plus the bytes as a status reply and as clock bytes.
#include "logger/clockbytes.h"
#include "logger/loggerimage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray image = MakeLoggerImage(bytes);
    if (LoggerDataLength(image) != bytes.size())
        __builtin_trap();

    Reading r;
    const QList<LoggerSetRow> rows = SplitLoggerImage(image, r);
    qsizetype end = 0;
    for (const LoggerSetRow& row : rows) {
        // Sets follow one another inside the data, each with at least one whole record.
        if (row.records < 1 || row.offset < end ||
            row.offset + LoggerSetHeaderSize + qsizetype(LoggerRecordSize) * row.records > bytes.size())
            __builtin_trap();
        end = row.offset + LoggerSetHeaderSize + qsizetype(LoggerRecordSize) * row.records;
    }
    for (int k = 0; k <= rows.size() + 1; ++k) {
        const LoggerSetList list = ReadLoggerSet(image, k, r);
        const bool exists = k >= 1 && k <= rows.size();
        if (list.ok && (!exists || list.rows.size() != rows[k - 1].records))
            __builtin_trap();
        if (!list.ok && list.error.isEmpty())
            __builtin_trap();
    }

    if (const std::optional<LoggerStatus> s = ParseLoggerStatus(bytes.left(5))) {
        const int length = LoggerUploadLength(*s);
        if (length < 0 || length > LoggerCapacity - LoggerDataStart)
            __builtin_trap();
        LoggerFreeText(s->endAddress);
    }
    ClockText(bytes.left(ClockByteCount), u"-----");
    return 0;
}
