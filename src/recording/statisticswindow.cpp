/*
 * Builds the Statistics window from a reading list's heading and rows, held in members of the
 * window. The constructor replays them through a RecordReader into the StatisticsBuilder and keeps
 * the resulting figures, error and warnings. It then lays out one selectable label per figure.
 * showFigures fills labels_ in the same order they were created, so the two sequences must stay in
 * step. Max and Min ask the builder for fresh figures with limits, and showSpells lists the
 * spells. Export replays the same rows a second time into a CsvWriter, and Print hands the
 * builder's points and the current figures to the report.
 */
#include "recording/statisticswindow.h"

#include "analysis/csv.h"
#include "analysis/recordreader.h"
#include "analysis/report.h"
#include "platform/dialogs.h"
#include "recording/readingsmodel.h"
#include "recording/statisticsreport.h"
#include "recording/waitcursor.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// The file-type filter that Export passes to the save dialog.
const QString CsvFilter = QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*|");

// A limit typed by the user: a number with "." (a "," is taken as the point too); nothing
// for an empty box. `ok` is false for text that is no number.
std::optional<double> LimitOf(const QString& text, bool& ok) {
    // ok starts true so that an empty box is valid input: it yields no limit and no error.
    ok = true;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A comma stands for the decimal point, so "12,5" is parsed as "12.5".
    QString copy = t;
    copy.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = copy.toLatin1();
    const Value v = ParseValue(bytes);
    // Any parse that is not a number sets ok false, so the caller can refuse the box instead of
    // treating it as empty.
    if (v.kind != ValueKind::Number) {
        ok = false;
        return std::nullopt;
    }
    return v.number;
}

} // namespace

bool ReadListRows(const QStringList& heading, const RowStore& rows, const QString& name,
                  RecordReader& reader) {
    reader.beginFile(name);
    // The heading cells are joined again with tabs, so the reader sees them as the file's first
    // line, before any row.
    const QByteArray head = heading.join(QLatin1Char('\t')).toLatin1();
    reader.line(head.constData(), head.constData() + head.size());
    // Rows go to the reader in store order, each as its raw bytes.
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const QByteArrayView row = rows.row(r);
        reader.line(row.data(), row.data() + row.size());
    }
    return reader.endFile();
}

// The figures are computed once, here, from heading_ and rows_. Export reads those same members
// again later.
StatisticsWindow::StatisticsWindow(Dialogs& dialogs, QWidget* mainWindow, const QString& listTitle,
                                   const ReadingsModel& list)
    : QWidget(mainWindow, Qt::Window), dialogs_(dialogs), title_(listTitle), heading_(list.cells(0)),
      rows_(list.records()), zone_(QTimeZone::systemTimeZone()) {
    // The window deletes itself when closed, which is why the click handlers check a QPointer
    // after every dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Statistics"));
    setWindowTitle(QStringLiteral("Statistics - ") + listTitle);
    setAccessibleName(windowTitle());

    {
        // The busy cursor lasts only for this block and is restored when wait leaves scope.
        WaitCursor wait;
        builder_.reserve(rows_.rowCount());
        RecordReader reader([this](const Record& r) { builder_.add(r); }, zone_);
        // A failed read leaves its reason in error_, which later blanks the figures and disables
        // Export and Print. Warnings are kept either way.
        if (!ReadListRows(heading_, rows_, listTitle, reader))
            error_ = reader.error();
        warnings_ = reader.warnings();
        // Units are set before figures() is taken; the column captions below read their units from
        // figures_.
        builder_.setUnits(reader.unit1(), reader.unit2());
        figures_ = builder_.figures();
    }

    auto* layout = new QVBoxLayout(this);
    lblError_ = new QLabel(this);
    lblError_->setObjectName(QStringLiteral("LblError"));
    lblError_->setWordWrap(true);
    lblError_->setAccessibleDescription(QStringLiteral("What was left out of the figures"));
    layout->addWidget(lblError_);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // Captions are plain labels that never enter labels_, so they do not shift the order in which
    // showFigures fills values.
    const auto caption = [&](const QString& text, int r, int column = 0) {
        auto* l = new QLabel(text, this);
        l->setAccessibleName(text);
        grid->addWidget(l, r, column);
    };
    // Records, Start and End each have a single value, in column 1.
    for (const char* name : {"Records", "Start", "End"}) {
        caption(QLatin1String(name), row);
        figure(grid, row++, 1, QLatin1String(name));
    }
    // Each column name heads its grid column and also goes into the description of each figure in
    // that column, e.g. "Mean of" followed by the name.
    const QString names[2] = {ColumnName(0, figures_.columns[0].unit),
                              ColumnName(1, figures_.columns[1].unit)};
    caption(names[0], row, 1);
    caption(names[1], row, 2);
    ++row;
    // Each row's caption, and what its figures are to a screen reader.
    const std::pair<const char*, const char*> rows[] = {
        {"Count", "Count"}, {"OL", "OL"}, {"Empty", "Empty"}, {"Other texts", "Other texts"},
        {"Minimum", "Minimum"}, {"Minimum at", "Record and time of the minimum"},
        {"Maximum", "Maximum"}, {"Maximum at", "Record and time of the maximum"}, {"Mean", "Mean"}};
    // Each row adds two figures, first column then second, matching perColumn's walk over
    // s.columns in order.
    for (const auto& [shown, what] : rows) {
        caption(QLatin1String(shown), row);
        for (int c = 0; c < 2; ++c)
            figure(grid, row, c + 1, QStringLiteral("%1 of %2").arg(QLatin1String(what), names[c]));
        ++row;
    }
    // The two energy labels exist only when figures_.energy is set. showFigures tests the same
    // flag, so the number of labels and values stays equal.
    if (figures_.energy) {
        caption(QStringLiteral("Energy"), row);
        figure(grid, row++, 1, QStringLiteral("Energy"));
        caption(QStringLiteral("Energy covers"), row);
        figure(grid, row++, 1, QStringLiteral("Time the energy covers"));
    }
    caption(QStringLiteral("Median spacing"), row);
    figure(grid, row++, 1, QStringLiteral("Median spacing"));
    caption(QStringLiteral("Gaps"), row);
    figure(grid, row++, 1, QStringLiteral("Gaps longer than 3 x the median spacing"));

    // Filled by showFigures, one line per gap, and capped at five lines high.
    LstGaps = new QListWidget(this);
    LstGaps->setObjectName(QStringLiteral("LstGaps"));
    LstGaps->setAccessibleName(QStringLiteral("Gaps"));
    LstGaps->setAccessibleDescription(
        QStringLiteral("Each gap: the record after which it falls and its length"));
    LstGaps->setMaximumHeight(fontMetrics().lineSpacing() * 5);
    layout->addWidget(LstGaps);

    auto* limits = new QGroupBox(QStringLiteral("Max/Min"), this);
    limits->setAccessibleName(QStringLiteral("Max/Min"));
    auto* limitRow = new QHBoxLayout(limits);
    // Return in either box runs the same handler as the Spells button.
    const auto entry = [&](const QString& name, const QString& description) {
        auto* label = new QLabel(name, limits);
        label->setAccessibleName(name);
        auto* box = new QLineEdit(limits);
        box->setObjectName(QStringLiteral("Txt") + name);
        box->setAccessibleName(name);
        box->setAccessibleDescription(description);
        label->setBuddy(box);
        limitRow->addWidget(label);
        limitRow->addWidget(box);
        connect(box, &QLineEdit::returnPressed, this, [this] { CmdSpells_Click(); });
        return box;
    };
    TxtMax = entry(QStringLiteral("Max"), QStringLiteral("Lists the spells above this value"));
    TxtMin = entry(QStringLiteral("Min"), QStringLiteral("Lists the spells below this value"));
    CmdSpells = new QPushButton(QStringLiteral("Spells"), limits);
    CmdSpells->setObjectName(QStringLiteral("CmdSpells"));
    CmdSpells->setAccessibleName(CmdSpells->text());
    CmdSpells->setAccessibleDescription(QStringLiteral("Lists the spells beyond Max and Min"));
    limitRow->addWidget(CmdSpells);
    connect(CmdSpells, &QPushButton::clicked, this, [this] { CmdSpells_Click(); });
    layout->addWidget(limits);

    lblSpellCount_ = new QLabel(this);
    lblSpellCount_->setObjectName(QStringLiteral("LblSpells"));
    lblSpellCount_->setAccessibleDescription(QStringLiteral("Spells beyond Max and Min"));
    layout->addWidget(lblSpellCount_);
    // Given stretch factor 1, the spell list takes the window's spare height.
    LstSpells = new QListWidget(this);
    LstSpells->setObjectName(QStringLiteral("LstSpells"));
    LstSpells->setAccessibleName(QStringLiteral("Spells"));
    LstSpells->setAccessibleDescription(QStringLiteral("Each spell: its start, length, records and peak"));
    LstSpells->setMinimumHeight(fontMetrics().lineSpacing() * 8);
    layout->addWidget(LstSpells, 1);

    auto* buttons = new QHBoxLayout;
    CmdExport = new QPushButton(QStringLiteral("Export"), this);
    CmdExport->setObjectName(QStringLiteral("CmdExport"));
    CmdExport->setAccessibleName(CmdExport->text());
    CmdExport->setAccessibleDescription(QStringLiteral("Writes the records as a CSV file for spreadsheets"));
    CmdPrint = new QPushButton(QStringLiteral("Print"), this);
    CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    CmdPrint->setAccessibleName(CmdPrint->text());
    CmdPrint->setAccessibleDescription(QStringLiteral("Prints a page with the plot and the figures"));
    buttons->addStretch();
    buttons->addWidget(CmdExport);
    buttons->addWidget(CmdPrint);
    layout->addLayout(buttons);
    connect(CmdExport, &QPushButton::clicked, this, [this] { CmdExport_Click(); });
    connect(CmdPrint, &QPushButton::clicked, this, [this] { CmdPrint_Click(); });

    // Both read figures_ as built above, so all labels must already exist in labels_ by this
    // point.
    showFigures();
    showSpells();
}

// Appending to labels_ makes the order of figure() calls in the constructor the order in which
// showFigures must fill them.
QLabel* StatisticsWindow::figure(QGridLayout* grid, int row, int column, const QString& description) {
    auto* label = new QLabel(this);
    label->setAccessibleDescription(description);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label, row, column);
    labels_.append(label);
    return label;
}

void StatisticsWindow::setFigure(QLabel* label, const QString& value) {
    label->setText(value);
    label->setAccessibleName(value);
}

void StatisticsWindow::showFigures() {
    // With an error, every per-column value is blanked and Records shows 0. The labels are still
    // visited so that i stays in step.
    const bool ok = error_.isEmpty();
    QStringList notes;
    if (!ok)
        notes << error_;
    notes << warnings_;
    lblError_->setText(notes.join(QLatin1Char('\n')));
    lblError_->setAccessibleName(lblError_->text());
    // The note label is hidden when there is neither an error nor a warning.
    lblError_->setVisible(!notes.isEmpty());
    CmdExport->setEnabled(ok);
    CmdPrint->setEnabled(ok);

    const Statistics& s = figures_;
    // any also needs at least one record, so Start and End stay blank for an empty list.
    const bool any = ok && s.records > 0;
    int i = 0;
    // Exactly one next() call is needed per figure() call, in the same order, or values land in
    // the wrong label.
    const auto next = [&](const QString& value) { setFigure(labels_[i++], value); };
    next(QString::number(ok ? s.records : 0));
    next(any ? ZoneTimeText(s.firstUtc, zone_) : QString());
    next(any ? ZoneTimeText(s.lastUtc, zone_) : QString());
    const auto perColumn = [&](const std::function<QString(const ColumnFigures&)>& text) {
        for (const ColumnFigures& c : s.columns)
            next(ok ? text(c) : QString());
    };
    perColumn([](const ColumnFigures& c) { return QString::number(c.count); });
    perColumn([](const ColumnFigures& c) { return QString::number(c.overload); });
    perColumn([](const ColumnFigures& c) { return QString::number(c.empty); });
    perColumn([](const ColumnFigures& c) { return QString::number(c.text); });
    // Minimum, maximum, their positions and the mean are left blank for a column whose count is 0.
    perColumn([](const ColumnFigures& c) { return c.count ? NumberText(c.min) : QString(); });
    perColumn([this](const ColumnFigures& c) {
        // Shown as "record 12," followed by the time of the minimum in the window's zone.
        return c.count ? QStringLiteral("record %1, %2").arg(c.minRecord).arg(ZoneTimeText(c.minUtc, zone_))
                       : QString();
    });
    perColumn([](const ColumnFigures& c) { return c.count ? NumberText(c.max) : QString(); });
    perColumn([this](const ColumnFigures& c) {
        return c.count ? QStringLiteral("record %1, %2").arg(c.maxRecord).arg(ZoneTimeText(c.maxUtc, zone_))
                       : QString();
    });
    perColumn([](const ColumnFigures& c) { return c.count ? MeanText(c) : QString(); });
    // Filled only when energy exists, mirroring the two labels the constructor made for it.
    if (s.energy) {
        next(EnergyText(*s.energy));
        next(DurationText(s.energy->seconds));
    }
    next(DurationText(s.medianSpacing));
    next(QString::number(s.gaps.size()));

    // Cleared first, so that a second call does not list the gaps twice.
    LstGaps->clear();
    for (const Gap& g : s.gaps)
        LstGaps->addItem(GapText(g, zone_));
}

void StatisticsWindow::showSpells() {
    LstSpells->clear();
    QString text;
    // Spells are listed only when figures_ carries an above or below limit; otherwise the label
    // prompts for one.
    if (figures_.above || figures_.below) {
        for (const Spell& sp : figures_.spells)
            LstSpells->addItem(SpellText(sp, zone_));
        const size_t n = figures_.spells.size();
        // Singular only for one: 3 gives "3 spells" and 0 gives "0 spells".
        text = n == 1 ? QStringLiteral("1 spell") : QStringLiteral("%1 spells").arg(n);
    } else {
        text = QStringLiteral("Enter Max or Min to list the spells beyond them");
    }
    lblSpellCount_->setText(text);
    lblSpellCount_->setAccessibleName(text);
}

void StatisticsWindow::CmdSpells_Click() {
    bool maxOk = true, minOk = true;
    const std::optional<double> above = LimitOf(TxtMax->text(), maxOk);
    const std::optional<double> below = LimitOf(TxtMin->text(), minOk);
    // A bad box stops here, so figures_ keeps its previous limits and the spell list is unchanged.
    if (!maxOk || !minOk) {
        // The window can be deleted while the message is open (it deletes itself on close). self
        // is then null and no box is touched.
        QPointer<StatisticsWindow> self(this);
        dialogs_.message(this, QStringLiteral("Invalid, Max and Min take a number such as 12.5, try again"),
                         QStringLiteral("Statistics"), Dialogs::Icon::Critical);
        if (self)
            (maxOk ? TxtMin : TxtMax)->setFocus();
        return;
    }
    // An empty box gives nullopt, so Max "40" with Min empty asks only for spells above 40. Only
    // the spells are redrawn; the figure labels keep their values.
    figures_ = builder_.figures(above, below);
    showSpells();
}

void StatisticsWindow::CmdExport_Click() {
    QPointer<StatisticsWindow> self(this);
    QString path = dialogs_.saveFile(this, CsvFilter, 1, true);
    // The dialog may outlive the window, and an empty path means the user chose no file.
    if (!self || path.isEmpty())
        return;

    QByteArray csv;
    QString error;
    {
        WaitCursor wait;
        // The writer is created at the first record, from the reader's units at that moment.
        // readerPtr lets the callback reach a reader that cannot be captured before it exists.
        std::optional<CsvWriter> writer;
        RecordReader* readerPtr = nullptr;
        RecordReader reader(
            [&](const Record& r) {
                if (!writer) {
                    writer.emplace(readerPtr->unit1(), readerPtr->unit2());
                    csv += writer->header();
                }
                writer->appendRow(csv, r);
            },
            zone_);
        // Set before ReadListRows, so the first callback already has a reader to ask.
        readerPtr = &reader;
        ReadListRows(heading_, rows_, title_, reader);
        // A list without records still gets a header line, built with the reader's final units.
        if (!writer)
            csv += CsvWriter(reader.unit1(), reader.unit2()).header();
        // QSaveFile writes to a temporary file and replaces path only on commit, so a failed
        // export leaves any earlier file as it was.
        QSaveFile file(path);
        // A short write counts as a failure too, and errorString supplies the detail shown below.
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty())
        dialogs_.message(this,
                         QStringLiteral("The CSV file ") + path + QStringLiteral(" could not be written."),
                         QStringLiteral("Export"), Dialogs::Icon::Critical, false, error);
}

void StatisticsWindow::CmdPrint_Click() {
    QPointer<StatisticsWindow> self(this);
    QPrinter printer;
    // The printer dialog may outlive the window; nothing is printed after cancel or deletion.
    if (!dialogs_.choosePrinter(this, printer) || !self)
        return;
    QString error;
    bool printed;
    {
        WaitCursor wait;
        // Uses figures_ as last set, so any Max and Min applied through Spells go into the report.
        printed = PrintStatistics(printer, title_, builder_.points(), figures_, zone_, &error);
    }
    if (!printed)
        dialogs_.message(this, QStringLiteral("The statistics could not be printed."),
                         QStringLiteral("Print"), Dialogs::Icon::Critical, false, error);
}
