// The Statistics window of a reading list: the figures of the list's rows as they were when
// it opened (records, start and end, per value count, minimum, maximum and mean, the energy
// of a kW or kVA list, the gaps), the spells beyond the Max and Min the user enters, and
// "Export" (CSV) and "Print" (a one-page report with the plot). Each figure is a label of
// its own whose accessible name is its value and whose description says what it is.
#pragma once

#include "analysis/statistics.h"
#include "recording/rowstore.h"

#include <QStringList>
#include <QTimeZone>
#include <QWidget>

class Dialogs;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ReadingsModel;
class RecordReader;

// Reads a list's heading and rows through the reader as one file named `name`. False when
// the rows are no data (reader.error() says why).
bool ReadListRows(const QStringList& heading, const RowStore& rows, const QString& name,
                  RecordReader& reader);

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    StatisticsWindow(Dialogs& dialogs, QWidget* mainWindow, const QString& listTitle,
                     const ReadingsModel& list);

    const Statistics& figures() const { return figures_; }
    // Why the list has no figures (it holds no data file); empty when it has.
    QString error() const { return error_; }

    void CmdSpells_Click(); // applies Max and Min
    void CmdExport_Click();
    void CmdPrint_Click();

    QLineEdit* TxtMax = nullptr;
    QLineEdit* TxtMin = nullptr;
    QPushButton* CmdSpells = nullptr;
    QListWidget* LstSpells = nullptr;
    QListWidget* LstGaps = nullptr;
    QPushButton* CmdExport = nullptr;
    QPushButton* CmdPrint = nullptr;

private:
    QLabel* figure(QGridLayout* grid, int row, int column, const QString& description);
    void setFigure(QLabel* label, const QString& value);
    void showFigures();
    void showSpells();

    Dialogs& dialogs_;
    QString title_;
    QStringList heading_;
    RowStore rows_;
    QTimeZone zone_;
    StatisticsBuilder builder_;
    Statistics figures_;
    QString error_;
    QStringList warnings_;

    QLabel* lblError_ = nullptr;
    QLabel* lblSpellCount_ = nullptr;
    QList<QLabel*> labels_; // in the order showFigures fills them
};
