// libFuzzer entry point: any bytes through the list file reader and back out as lines, and
// through the lists' row store, which must read the same rows.
#include "recording/datafile.h"
#include "recording/rowstore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QStringList> rows = ParseListFile(bytes);
    for (const QStringList& row : rows) {
        if (!row.isEmpty() && row.constLast().isEmpty())
            __builtin_trap(); // trailing empty cells are dropped
        PrintLine(row);
        SavedListLine(row);
    }

    constexpr qsizetype MaxCells = 64;
    const RowStore store = RowStore::fromListFile(bytes.toByteArray(), MaxCells);
    if (store.rowCount() != rows.size())
        __builtin_trap();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList expected = rows[r].mid(0, MaxCells);
        if (store.cellCount(r) != expected.size())
            __builtin_trap();
        for (qsizetype c = 0; c < expected.size(); ++c)
            if (QString::fromLatin1(store.cell(r, c).toByteArray()) != expected[c])
                __builtin_trap();
    }
    return 0;
}
