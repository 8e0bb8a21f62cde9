// The rows of a reading list in memory. Row 0 is the heading row: the view shows it as its
// fixed horizontal header, so the model's own rows are the record rows 1, 2, ... of the grid.
// The grid has at least four columns (number, date and time, value 1, value 2) and more when
// a loaded row has more cells.
//
// The record rows are kept as Latin-1 text in a RowStore (the bytes a saved file holds) and a
// cell's text is made when the view asks for it: a day of records costs about the file's size.
#pragma once

#include "recording/rowstore.h"

#include <QAbstractTableModel>
#include <QByteArray>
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
    int rowCountWithHeading() const { return hasHeading_ ? static_cast<int>(records_.rowCount()) + 1 : 0; }
    // The cells of grid row `row` (0 = heading), padded with empty cells to the column
    // count; empty for a row that does not exist.
    QStringList cells(int row) const;
    // One cell of grid row `row` (0 = heading); empty for a cell that does not exist.
    QString cell(int row, int column) const;

    // Removes every row, the heading included.
    void clear();
    // Appends one grid row given as TAB-separated text; the first row appended to an empty
    // grid becomes the heading.
    void appendRow(const QString& tabText);
    void appendRow(QStringList cells);
    // Appends many grid rows with one insert.
    void appendRows(QList<QStringList> rows);
    // Replaces every row with the rows of a data file, list dump or saved list file, read as
    // ParseListFile reads them; its first row is the heading. The file's buffer is kept as
    // the rows' store.
    void loadListFile(QByteArray data);
    // Replaces the heading row (adds it when the grid is empty).
    void setHeading(QStringList heading);
    // The first row is the heading already; this tells the view to show it again.
    void makeFirstRowHeading();

    // Bytes that hold the record rows.
    qsizetype memoryBytes() const { return records_.memoryBytes(); }
    // The record rows as their stored bytes (row r of the store is grid row r + 1).
    const RowStore& records() const { return records_; }

private:
    void widenTo(qsizetype cells);
    void appendLine(const QByteArray& line); // a record row, its cells joined by TABs

    bool hasHeading_ = false;
    QStringList heading_;
    RowStore records_;
    int columns_ = MinColumns;
};
