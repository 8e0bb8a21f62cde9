// The rows of a reading list in memory. Row 0 is the heading row: the view shows it as its
// fixed horizontal header, so the model's own rows are the record rows 1, 2, ... of the grid.
// The grid has at least four columns (number, date and time, value 1, value 2) and more when
// a loaded row has more cells.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class ReadingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MinColumns = 4;
    // A row from a file can hold any number of cells; the grid keeps the first 64.
    static constexpr int MaxColumns = 64;

    explicit ReadingsModel(QObject* parent = nullptr);

    // Record rows only (the heading is the header).
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Grid rows, the heading row included: 0 when the grid has no rows at all.
    int rowCountWithHeading() const { return static_cast<int>(rows_.size()); }
    // The cells of grid row `row` (0 = heading), padded with empty cells to the column
    // count; empty for a row that does not exist.
    QStringList cells(int row) const;

    // Removes every row, the heading included.
    void clear();
    // Appends one grid row given as TAB-separated text; the first row appended to an empty
    // grid becomes the heading.
    void appendRow(const QString& tabText);
    void appendRow(QStringList cells);
    // Appends many grid rows with one insert.
    void appendRows(QList<QStringList> rows);
    // Replaces the heading row (adds it when the grid is empty).
    void setHeading(QStringList heading);
    // The first row is the heading already; this tells the view to show it again.
    void makeFirstRowHeading();

private:
    void widenTo(qsizetype cells);

    QList<QStringList> rows_;
    int columns_ = MinColumns;
};
