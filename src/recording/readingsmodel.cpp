/*
 * A table model for a reading list. The heading is a QStringList shown as the view's horizontal
 * header, and the record rows are TAB-joined Latin-1 lines in a RowStore. Rows arrive one at a
 * time through appendRow, in batches through appendRows, or all at once through loadListFile.
 * Columns are capped at MaxColumns and only grow, and the first row added to an empty model
 * becomes heading_, not a record. data and cell make a QString from the stored bytes only when
 * asked.
 */
#include "recording/readingsmodel.h"

#include <algorithm>

namespace {
// A row's cells as stored: Latin-1 (the bytes every list file holds), joined by TABs. A TAB
// inside a cell would split it in every file: it is kept as a blank.
QByteArray JoinCells(const QStringList& cells)
{
    QByteArray line;
    // Cells past MaxColumns are dropped. A TAB inside a cell becomes a blank, so the join never
    // adds a column.
    const qsizetype count = std::min<qsizetype>(cells.size(), ReadingsModel::MaxColumns);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            line += '\t';
        QByteArray cell = cells[i].toLatin1();
        cell.replace('\t', ' ');
        line += cell;
    }
    return line;
}

// The first MaxColumns cells of a TAB-separated text.
QByteArray FirstCells(const QString& tabText)
{
    QByteArray line = tabText.toLatin1();
    qsizetype from = 0;
    // Walks past up to MaxColumns TABs. If the TABs run out first, the text has at most MaxColumns
    // cells and is kept whole. Otherwise from sits just after the 64th TAB, and truncating at from
    // - 1 leaves exactly 64 cells.
    for (int c = 0; c < ReadingsModel::MaxColumns; ++c) {
        const qsizetype tab = line.indexOf('\t', from);
        if (tab < 0)
            return line;
        from = tab + 1;
    }
    line.truncate(from - 1);
    return line;
}

QStringList Trimmed(QStringList cells)
{
    if (cells.size() > ReadingsModel::MaxColumns)
        cells.resize(ReadingsModel::MaxColumns);
    return cells;
}
} // namespace

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReadingsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(records_.rowCount());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const
{
    // Only display and accessible text are served. Any other role, or a row past the store, gives
    // an empty QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (index.row() >= records_.rowCount())
        return {};
    // Model row r is store row r, because the heading is not in the store.
    const QByteArrayView bytes = records_.cell(index.row(), index.column());
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Record rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    return heading_.value(section);
}

QString ReadingsModel::cell(int row, int column) const
{
    // Grid row 0 is the heading. Grid row r > 0 is store row r - 1.
    if (row == 0)
        return heading_.value(column);
    const QByteArrayView bytes = records_.cell(row - 1, column);
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QStringList ReadingsModel::cells(int row) const
{
    if (row < 0 || row >= rowCountWithHeading())
        return {};
    QStringList r;
    if (row == 0) {
        r = heading_;
    } else {
        const QByteArrayView bytes = records_.row(row - 1);
        r.reserve(columns_);
        qsizetype from = 0;
        // Splits the stored line at TABs. A trailing TAB yields a final empty cell, and an empty
        // line yields no cells and is padded in full.
        while (!bytes.isEmpty()) {
            const qsizetype tab = bytes.indexOf('\t', from);
            const qsizetype to = tab < 0 ? bytes.size() : tab;
            r.append(QString::fromLatin1(bytes.data() + from, to - from));
            if (tab < 0)
                break;
            from = tab + 1;
        }
    }
    // Every row comes back columns_ long, so callers can index it without a size check.
    while (r.size() < columns_)
        r.append(QString());
    return r;
}

void ReadingsModel::clear()
{
    beginResetModel();
    hasHeading_ = false;
    heading_.clear();
    records_.clear();
    columns_ = MinColumns;
    endResetModel();
}

void ReadingsModel::widenTo(qsizetype cells)
{
    // Columns never shrink. Example: with 4 columns, a 6-cell row inserts columns 4 and 5.
    cells = std::min<qsizetype>(cells, MaxColumns);
    if (cells <= columns_)
        return;
    beginInsertColumns({}, columns_, static_cast<int>(cells) - 1);
    columns_ = static_cast<int>(cells);
    endInsertColumns();
}

void ReadingsModel::appendRow(const QString& tabText)
{
    // Before a heading exists, the text is split so the list overload can make it the heading.
    // After that, it goes straight to bytes.
    if (!hasHeading_) {
        appendRow(tabText.split(u'\t'));
        return;
    }
    appendLine(FirstCells(tabText));
}

void ReadingsModel::appendLine(const QByteArray& line)
{
    // fits is checked before widenTo, so a refused line leaves the columns unchanged.
    if (!records_.fits(line.size()))
        return; // past 4 GiB of text: the list keeps what it has
    widenTo(line.count('\t') + 1);
    // The row count before the append is the new row's index.
    const int at = rowCount();
    beginInsertRows({}, at, at);
    records_.append(line);
    endInsertRows();
}

void ReadingsModel::appendRow(QStringList cells)
{
    cells = Trimmed(std::move(cells));
    widenTo(cells.size());
    if (!hasHeading_) {
        hasHeading_ = true;
        heading_ = cells;
        // The heading only changes the header, so no rows are inserted.
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
        return;
    }
    appendLine(JoinCells(cells));
}

void ReadingsModel::appendRows(QList<QStringList> rows)
{
    if (rows.isEmpty())
        return;
    // A single widenTo call for the widest row of the batch, so columns are inserted at most once.
    qsizetype widest = 0;
    for (const QStringList& r : rows)
        widest = std::max(widest, r.size());
    widenTo(widest);

    const bool newHeading = !hasHeading_;
    qsizetype i = 0;
    if (newHeading) {
        hasHeading_ = true;
        heading_ = Trimmed(std::move(rows[0]));
        i = 1;
    }
    QList<QByteArray> lines;
    lines.reserve(rows.size() - i);
    // fits is asked about the batch's running total. The first line over the limit is dropped, and
    // no later line is tried.
    qsizetype bytes = 0;
    for (; i < rows.size(); ++i) {
        lines.append(JoinCells(rows[i]));
        bytes += lines.constLast().size();
        if (!records_.fits(bytes)) { // past 4 GiB of text: the list keeps what fits
            lines.removeLast();
            break;
        }
    }
    // When every row of the batch was refused, no insert is announced.
    if (!lines.isEmpty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
        for (const QByteArray& line : lines)
            records_.append(line);
        endInsertRows();
    }
    if (newHeading)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ReadingsModel::loadListFile(QByteArray data)
{
    beginResetModel();
    records_ = RowStore::fromListFile(std::move(data), MaxColumns);
    hasHeading_ = records_.rowCount() > 0;
    heading_.clear();
    if (hasHeading_) {
        const qsizetype cells = records_.cellCount(0);
        for (qsizetype c = 0; c < cells; ++c) {
            const QByteArrayView bytes = records_.cell(0, c);
            heading_.append(QString::fromLatin1(bytes.data(), bytes.size()));
        }
        // The file's first row becomes heading_ and leaves the store, so store row 0 is the first
        // record.
        records_.removeFirst();
    }
    // Example: a 3-cell heading and 5-cell records give 5 columns, while a file of two-cell rows
    // still shows 4.
    columns_ = static_cast<int>(std::clamp<qsizetype>(std::max(records_.widest(), heading_.size()), MinColumns,
                                                      MaxColumns));
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ReadingsModel::setHeading(QStringList heading)
{
    heading = Trimmed(std::move(heading));
    // With no heading yet, the new one goes through appendRow, which sets hasHeading_.
    if (!hasHeading_) {
        appendRow(heading);
        return;
    }
    widenTo(heading.size());
    heading_ = heading;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ReadingsModel::makeFirstRowHeading()
{
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}
