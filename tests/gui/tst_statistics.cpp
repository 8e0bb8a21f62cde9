// The Statistics window opened from the list windows: its figures read as a screen reader
// reads them (each label's accessible name is its value, its description what it is), the
// spells beyond Max and Min, "Export" to CSV through the save dialog and "Print" to a PDF.
#include "core/appstate.h"
#include "recording/filetransfer.h"
#include "recording/listwindow.h"
#include "recording/loaddatafile.h"
#include "recording/statisticswindow.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <ctime>

namespace {

// Power across the end of summer time in Berlin; 02:00 comes twice. Half-hourly records.
const QByteArray PowerFile = "No.s\tDate Time\tKW\tPF\r\n"
                             "1\t2026/10/25 01:30:00\t2.000\t0.95\r\n"
                             "2\t2026/10/25 02:00:00\t2.000\t0.95\r\n"
                             "3\t2026/10/25 02:30:00\t4.000\t0.90\r\n"
                             "4\t2026/10/25 02:00:00\t4.000\t0.90\r\n"
                             "5\t2026/10/25 02:30:00\tOL\t0.90\r\n"
                             "6\t2026/10/25 03:00:00\t2.000\t0.95\r\n";

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value of the figure whose accessible description is `what`, as a screen reader hears
// it; the label must show the same text.
QString Figure(QWidget* window, const QString& what) {
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->accessibleDescription() == what) {
            if (l->text() != l->accessibleName())
                return QStringLiteral("<name %1 differs from the text %2>")
                    .arg(l->accessibleName(), l->text());
            return l->accessibleName();
        }
    return QStringLiteral("<no figure \"%1\">").arg(what);
}

QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT

    AppState state;
    ScriptedDialogs dialogs;
    std::unique_ptr<QTemporaryDir> dir;
    QWidget* mainWindow = nullptr;

    QString path(const QString& name) const { return dir->filePath(name); }

    // The file loaded into the file list, as the open command does it.
    FileList* load(FileListSlot& slot, const QByteArray& bytes) {
        QFile f(path("rec.pwq"));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return nullptr;
        f.close();
        FileDialogSetup cmd1;
        dialogs.fileAnswers.enqueue(path("rec.pwq"));
        return LoadDataFile(state, dialogs, mainWindow, cmd1, OpenFrom::Toolbar, slot, {});
    }

    // Presses the toolbar's Statistics button as the user does.
    static StatisticsWindow* openStatistics(ListWindow* list) {
        QAction* button = list->action("Statistics");
        if (!button)
            return nullptr;
        button->trigger();
        return list->statisticsWindow();
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void init() {
        state = AppState();
        dialogs = ScriptedDialogs();
        dir = std::make_unique<QTemporaryDir>();
        mainWindow = new QWidget;
    }
    void cleanup() { delete mainWindow; }

    void theButtonComesAfterThePresentOnes() {
        RealTimeList live(state, dialogs, mainWindow);
        FileList file(state, dialogs, mainWindow);
        DataList data(state, dialogs, mainWindow);
        for (ListWindow* w : std::initializer_list<ListWindow*>{&live, &file, &data}) {
            QAction* last = w->Toolbar1()->actions().constLast();
            QCOMPARE(last->data().toString(), QString("Statistics"));
            QCOMPARE(last->toolTip(), QString("Statistics"));
            QCOMPARE(w->Toolbar1()->widgetForAction(last)->accessibleName(), QString("Statistics"));
        }
    }

    void figuresOfALoadedFile() {
        FileListSlot slot(state, dialogs, mainWindow);
        FileList* list = load(slot, PowerFile);
        QVERIFY(list);
        StatisticsWindow* stats = openStatistics(list);
        QVERIFY(stats);
        QVERIFY(stats->isVisible());
        QCOMPARE(stats->windowTitle(), QString("Statistics - rec.pwq"));

        // Half an hour apart each, the OL not bridged: (2 + 3 + 4) x 0.5 h = 4.5 kWh.
        const QList<std::pair<QString, QString>> expected{
            {"Records", "6"},
            {"Start", "2026-10-25T01:30:00+02:00"},
            {"End", "2026-10-25T03:00:00+01:00"},
            {"Count of Value 1 (KW)", "5"},
            {"OL of Value 1 (KW)", "1"},
            {"Minimum of Value 1 (KW)", "2"},
            {"Maximum of Value 1 (KW)", "4"},
            {"Record and time of the maximum of Value 1 (KW)", "record 3, 2026-10-25T02:30:00+02:00"},
            {"Mean of Value 1 (KW)", "2.80000"},
            {"Minimum of Value 2 (PF)", "0.9"},
            {"Energy", "4.500 kWh"},
            {"Time the energy covers", "5400 s (1:30:00)"},
            {"Median spacing", "1800 s (0:30:00)"},
            {"Gaps longer than 3 x the median spacing", "0"},
        };
        for (const auto& [what, value] : expected)
            QCOMPARE(Figure(stats, what), value);
        QVERIFY(stats->error().isEmpty());

        // Spells above 3 kW: records 3 and 4, and the OL of record 5, until record 6.
        QTest::keyClicks(stats->TxtMax, "3");
        QTest::keyClick(stats->TxtMax, Qt::Key_Return);
        QCOMPARE(Items(stats->LstSpells),
                 QStringList{"above from record 3 (2026-10-25T02:30:00+02:00): 5400 s (1:30:00), 3 records, "
                             "peak 4 at record 3, OL"});
        QCOMPARE(stats->findChild<QLabel*>("LblSpells")->accessibleName(), QString("1 spell"));
        // A text that is no number is refused with the allowed form named.
        stats->TxtMin->setText("low");
        stats->CmdSpells->click();
        QVERIFY(dialogs.messages().constLast().contains("Max and Min take a number"));
        QCOMPARE(Items(stats->LstSpells).size(), 1);

        // Every control says what it is and shows its value as its name.
        for (QPushButton* b : stats->findChildren<QPushButton*>()) {
            QCOMPARE(b->accessibleName(), b->text());
            QVERIFY(!b->accessibleDescription().isEmpty());
        }
        for (QLabel* l : stats->findChildren<QLabel*>())
            QCOMPARE(l->accessibleName(), l->text());
        for (QLineEdit* e : stats->findChildren<QLineEdit*>())
            QVERIFY(!e->accessibleName().isEmpty() && !e->accessibleDescription().isEmpty());
        for (QListWidget* w : stats->findChildren<QListWidget*>())
            QVERIFY(!w->accessibleName().isEmpty());
        stats->close();
    }

    void exportWritesCsvAndPrintMakesAPdf() {
        FileListSlot slot(state, dialogs, mainWindow);
        FileList* list = load(slot, PowerFile);
        StatisticsWindow* stats = openStatistics(list);
        QVERIFY(stats);

        dialogs.fileAnswers.enqueue(path("out.csv"));
        stats->CmdExport->click();
        QCOMPARE(dialogs.asked.constLast().kind, QString("save"));
        QVERIFY(dialogs.asked.constLast().text.startsWith("CSV Files (*.csv)"));
        QCOMPARE(Contents(path("out.csv")), QByteArray("record,time,KW,PF,text\r\n"
                                                       "1,2026-10-25T01:30:00+02:00,2.000,0.95,\r\n"
                                                       "2,2026-10-25T02:00:00+02:00,2.000,0.95,\r\n"
                                                       "3,2026-10-25T02:30:00+02:00,4.000,0.90,\r\n"
                                                       "4,2026-10-25T02:00:00+01:00,4.000,0.90,\r\n"
                                                       "5,2026-10-25T02:30:00+01:00,,0.90,KW: OL\r\n"
                                                       "6,2026-10-25T03:00:00+01:00,2.000,0.95,\r\n"));
        // A cancelled dialog writes nothing; a place that cannot be written is reported.
        stats->CmdExport->click();
        dialogs.fileAnswers.enqueue(path("no/such/folder/out.csv"));
        stats->CmdExport->click();
        QVERIFY(dialogs.messages().constLast().contains("could not be written"));

        dialogs.pdfPath = path("stats.pdf");
        stats->CmdPrint->click();
        QProcess text;
        text.start("pdftotext", {"-layout", dialogs.pdfPath, "-"});
        QVERIFY2(text.waitForFinished(10000), "pdftotext did not finish");
        const QString output = QString::fromUtf8(text.readAllStandardOutput());
        QCOMPARE(output.count('\f'), 1);          // one page
        const QString page = output.simplified(); // the layout's spaces vary with the font
        for (const char* words : {"Statistics of rec.pwq", "Records: 6", "Start: 2026-10-25T01:30:00+02:00",
                                  "Energy: 4.500 kWh", "mean 2.80000", "KW"})
            QVERIFY2(page.contains(words), qPrintable(output));
    }

    // The live list's window holds the rows it had when it opened: the list may close (a
    // change of units closes it) while the figures stay and still export.
    void theLiveListMayCloseUnderIt() {
        state.ListUnit1 = "A";
        state.ListUnit2 = "Hz";
        auto* live = new RealTimeList(state, dialogs, mainWindow);
        live->show();
        live->appendRecord("1\t2026/01/10 12:00:00\t1.00\t50.0");
        live->appendRecord("2\t2026/01/10 12:00:02\t3.00\t50.0");
        QPointer<StatisticsWindow> stats = openStatistics(live);
        QVERIFY(stats);
        QCOMPARE(Figure(stats, "Mean of Value 1 (A)"), QString("2.0000"));
        QCOMPARE(Figure(stats, "Energy"), QString("<no figure \"Energy\">")); // no energy for amperes
        QPointer<RealTimeList> gone(live);
        live->close();
        QTRY_VERIFY(!gone);
        QVERIFY(stats);
        dialogs.fileAnswers.enqueue(path("live.csv"));
        stats->CmdExport->click();
        QCOMPARE(Contents(path("live.csv")).count("\r\n"), 3);
    }

    void aListThatIsNoDataFileSaysSo() {
        FileListSlot slot(state, dialogs, mainWindow);
        FileList* list = load(slot, "Dear meter,\r\nplease read this.\r\n");
        StatisticsWindow* stats = openStatistics(list);
        QVERIFY(stats);
        QVERIFY(stats->error().contains("is not a data file"));
        QVERIFY(stats->findChild<QLabel*>("LblError")->accessibleName().contains("is not a data file"));
        QVERIFY(!stats->CmdExport->isEnabled());
        QVERIFY(!stats->CmdPrint->isEnabled());
        QCOMPARE(Figure(stats, "Records"), QString("0"));
    }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
