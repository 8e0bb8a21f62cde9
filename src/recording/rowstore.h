// The rows of a reading list as one block of Latin-1 text: the cells of a row joined by
// TABs, the rows one after another, with each row's start offset beside them. A cell's text
// is made only when it is asked for, so a list costs little more than its file's bytes, and
// a file's bytes can become the store with no copy.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

class RowStore {
public:
    qsizetype rowCount() const { return static_cast<qsizetype>(starts_.size()) - 1; }
    // The row's cells joined by TABs; empty for a row that does not exist.
    QByteArrayView row(qsizetype r) const;
    // Cells of the row: TABs + 1, or 0 for an empty row.
    qsizetype cellCount(qsizetype r) const;
    // One cell's bytes; empty for a cell or row that does not exist.
    QByteArrayView cell(qsizetype r, qsizetype column) const;
    // The most cells any row has.
    qsizetype widest() const { return widest_; }
    // Bytes held: the text and the row offsets.
    qsizetype memoryBytes() const;

    void clear();
    // Whether a row of this many bytes can still be appended: the text stays below 4 GiB.
    bool fits(qsizetype bytes) const;
    // Appends a row given as its cells joined by TABs; nothing when it does not fit.
    void append(QByteArrayView tabText);
    // Forgets the first row (its bytes stay unused in the block).
    void removeFirst();

    // The rows of a data file, list dump or saved list file, read as ParseListFile reads
    // them, each row keeping at most maxCells cells. The file's buffer becomes the store.
    static RowStore fromListFile(QByteArray data, qsizetype maxCells);

private:
    QByteArray text_;
    std::vector<quint32> starts_{0}; // row r is text_[starts_[r], starts_[r + 1])
    qsizetype widest_ = 0;
};
