// libFuzzer entry point: any bytes through the list file reader and back out as lines.
#include "recording/datafile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QStringList> rows =
        ParseListFile(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QStringList& row : rows) {
        if (!row.isEmpty() && row.constLast().isEmpty())
            __builtin_trap(); // trailing empty cells are dropped
        PrintLine(row);
        SavedListLine(row);
    }
    return 0;
}
