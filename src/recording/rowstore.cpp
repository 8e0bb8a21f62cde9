/*
 * Keeps a list's rows as one byte block plus a vector of offsets. append adds a row's bytes and
 * pushes the new end offset. removeFirst drops the first offset, so the next row starts where the
 * dropped one began and its bytes stay in the block. fromListFile turns a file buffer into the
 * block in place. starts_ always holds rowCount() + 1 offsets, and after removeFirst the first one
 * need not be 0; offsets are 32-bit, which is why fits caps the text.
 */
#include "recording/rowstore.h"

#include "recording/datafile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// The largest byte count a quint32 offset can hold; the text never grows past it, so every entry
// of starts_ stays exact.
constexpr quint64 MaxTextBytes = std::numeric_limits<quint32>::max();

// A row with n TABs has n + 1 cells, e.g. "1\t2.5\tV" has 3; an empty row counts as 0 cells, not
// as one empty cell.
qsizetype CellsIn(QByteArrayView bytes)
{
    return bytes.isEmpty() ? 0 : std::count(bytes.begin(), bytes.end(), '\t') + 1;
}
} // namespace

QByteArrayView RowStore::row(qsizetype r) const
{
    if (r < 0 || r >= rowCount())
        return {};
    const size_t i = static_cast<size_t>(r);
    return QByteArrayView(text_.constData() + starts_[i], starts_[i + 1] - starts_[i]);
}

qsizetype RowStore::cellCount(qsizetype r) const { return CellsIn(row(r)); }

QByteArrayView RowStore::cell(qsizetype r, qsizetype column) const
{
    const QByteArrayView bytes = row(r);
    if (bytes.isEmpty() || column < 0)
        return {};
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Skips one TAB per column before the wanted one; with too few TABs the column lies past the
    // row's end, e.g. column 2 of "a\tb" finds no second TAB and gives an empty view.
    for (qsizetype c = 0; c < column; ++c) {
        const void* tab = std::memchr(p, '\t', static_cast<size_t>(end - p));
        if (!tab)
            return {};
        p = static_cast<const char*>(tab) + 1;
    }
    const void* tab = std::memchr(p, '\t', static_cast<size_t>(end - p));
    return QByteArrayView(p, (tab ? static_cast<const char*>(tab) : end) - p);
}

qsizetype RowStore::memoryBytes() const
{
    // Capacities, not sizes: this is the memory allocated, including bytes of rows already
    // removed.
    return text_.capacity() + static_cast<qsizetype>(starts_.capacity() * sizeof(quint32));
}

void RowStore::clear()
{
    // A fresh QByteArray gives the old block's memory back, where clearing it would keep the
    // capacity.
    text_ = QByteArray();
    starts_.assign(1, 0);
    widest_ = 0;
}

bool RowStore::fits(qsizetype bytes) const
{
    // The sum is taken in 64 bits so a huge size cannot wrap around and pass the test.
    return bytes >= 0 && static_cast<quint64>(text_.size()) + static_cast<quint64>(bytes) <= MaxTextBytes;
}

void RowStore::append(QByteArrayView tabText)
{
    if (!fits(tabText.size()))
        return;
    text_.append(tabText);
    starts_.push_back(static_cast<quint32>(text_.size()));
    widest_ = std::max(widest_, CellsIn(tabText));
}

void RowStore::removeFirst()
{
    // Only the offset goes; the text block does not shrink until clear.
    if (rowCount() > 0)
        starts_.erase(starts_.begin());
}

RowStore RowStore::fromListFile(QByteArray data, qsizetype maxCells)
{
    RowStore store;
    // Bytes past the limit are dropped so every offset fits; a line at the cut ends there.
    if (static_cast<quint64>(data.size()) > MaxTextBytes)
        data.truncate(static_cast<qsizetype>(MaxTextBytes));
    char* const base = data.data(); // detached: the rows are written over the file's bytes
    char* out = base;
    // Lines are counted as newlines + 1 so the offsets need a single allocation.
    qsizetype lines = 1;
    for (const char* q = base; (q = static_cast<const char*>(std::memchr(q, '\n', base + data.size() - q))); ++q)
        ++lines;
    store.starts_.reserve(static_cast<size_t>(lines) + 1);

    // Each kept row is no longer than its line and starts no later: copying it down never
    // overwrites a byte still to be read.
    ForEachListLine(QByteArrayView(base, data.size()), [&](const char* begin, const char* end) {
        qsizetype cells = 0;
        const qsizetype size = KeptCellsEnd(begin, end, maxCells, &cells) - begin;
        if (out != begin)
            std::memmove(out, begin, static_cast<size_t>(size));
        store.widest_ = std::max(store.widest_, cells);
        out += size;
        store.starts_.push_back(static_cast<quint32>(out - base));
    });
    // Drops the bytes left behind the last kept row by the copying down.
    data.truncate(out - base);
    store.text_ = std::move(data);
    return store;
}
