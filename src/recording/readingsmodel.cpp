#include "recording/readingsmodel.h"

#include <algorithm>

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReadingsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || rows_.isEmpty())
        return 0;
    return static_cast<int>(rows_.size() - 1);
}

int ReadingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const qsizetype row = index.row() + 1;
    if (row >= rows_.size())
        return {};
    const QStringList& r = rows_[row];
    return index.column() < r.size() ? r[index.column()] : QString();
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (rows_.isEmpty() || section < 0 || section >= rows_.first().size())
        return QString();
    return rows_.first()[section];
}

QStringList ReadingsModel::cells(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    QStringList r = rows_[row];
    while (r.size() < columns_)
        r.append(QString());
    return r;
}

void ReadingsModel::clear()
{
    beginResetModel();
    rows_.clear();
    columns_ = MinColumns;
    endResetModel();
}

namespace {
void trim(QStringList& cells)
{
    if (cells.size() > ReadingsModel::MaxColumns)
        cells.resize(ReadingsModel::MaxColumns);
}
} // namespace

void ReadingsModel::widenTo(qsizetype cells)
{
    cells = std::min<qsizetype>(cells, MaxColumns);
    if (cells <= columns_)
        return;
    beginInsertColumns({}, columns_, static_cast<int>(cells) - 1);
    columns_ = static_cast<int>(cells);
    endInsertColumns();
}

void ReadingsModel::appendRow(const QString& tabText)
{
    appendRow(tabText.split(u'\t'));
}

void ReadingsModel::appendRow(QStringList cells)
{
    trim(cells);
    widenTo(cells.size());
    if (rows_.isEmpty()) {
        rows_.append(cells);
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
        return;
    }
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.append(cells);
    endInsertRows();
}

void ReadingsModel::appendRows(QList<QStringList> rows)
{
    if (rows.isEmpty())
        return;
    qsizetype widest = 0;
    for (QStringList& r : rows) {
        trim(r);
        widest = std::max(widest, r.size());
    }
    widenTo(widest);

    const bool newHeading = rows_.isEmpty();
    const int first = rowCount();
    const int added = static_cast<int>(rows.size()) - (newHeading ? 1 : 0);
    if (added > 0)
        beginInsertRows({}, first, first + added - 1);
    if (rows_.isEmpty())
        rows_ = std::move(rows);
    else
        rows_.append(std::move(rows));
    if (added > 0)
        endInsertRows();
    if (newHeading)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ReadingsModel::setHeading(QStringList heading)
{
    trim(heading);
    if (rows_.isEmpty()) {
        appendRow(heading);
        return;
    }
    widenTo(heading.size());
    rows_.first() = heading;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ReadingsModel::makeFirstRowHeading()
{
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}
