// The reading-list windows: their toolbar commands "Save", "Print" and "Plot", the list file
// bytes, and the printout read back from a PDF.
#include "core/appstate.h"
#include "recording/filetransfer.h"
#include "recording/listwindow.h"
#include "recording/loaddatafile.h"
#include "support/scripteddialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace {
const QStringList Heading{"No.s", "Date Time", "A", "Hz"};
const QString Record1 = "1\t2011/01/10 14:30:05\t12.34\t50.0";

// Returns an empty array when the file cannot be opened, so a byte comparison fails instead of
// reading a missing file; tests that expect no file check QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One word from pdftotext's bounding-box output. x is xMin, y is yMin and right is xMax, in PDF
// points, and page counts from 1.
struct PdfWord {
    QString text;
    int page;
    double x, y, right;
};

// Every word of the PDF with its page and box, in order.
QList<PdfWord> pdfWords(const QString& pdf)
{
    // pdftotext has to be found on PATH. If it fails to start or runs past 20 seconds,
    // waitForFinished returns false and the caller gets an empty list.
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    QList<PdfWord> words;
    if (!p.waitForFinished(20000))
        return words;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Two alternatives: a bare page tag, or a word element whose xMin, yMin and xMax are captured
    // along with its text. yMax and any later attributes are skipped by [^>]*. The expression is
    // static, so it is built once for all calls.
    static const QRegularExpression tag(
        "<page |<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\"[^>]*>([^<]*)</word>");
    // Starts at 0 and rises at each page tag, so words on the first page carry 1.
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The whole match is "<page " only for the first alternative. Every other match is a word.
        if (m.captured(0) == "<page ")
            ++page;
        else
            words.append({m.captured(4), page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble()});
    }
    return words;
}

// The first page as printed lines, blank lines and spaces included, rebuilt from the word
// boxes: the dash line under the heading gives the character width and the line pitch, its
// left end the page margin (the same at the top). Empty when there is no dash line.
QStringList printedPage(const QString& pdf)
{
    const QList<PdfWord> words = pdfWords(pdf);
    // Looks for the first word made of 46 dashes, the rule printed under the heading.
    qsizetype dash = 0;
    while (dash < words.size() && words[dash].text != QString(46, '-'))
        ++dash;
    // At index 0 there is no word above the rule to give the line pitch, and at words.size() the
    // rule is missing. Both cases return an empty list, so the page comparison fails.
    if (dash == 0 || dash == words.size())
        return {};
    const double margin = words[dash].x;
    // The rule is 46 characters of a fixed-width font, so its width over 46 is one character. For
    // example, a rule 276 points wide gives 6 points a character.
    const double charWidth = (words[dash].right - words[dash].x) / 46;
    // The top of the rule minus the top of the word just before it, the heading's last word, which
    // sits one line higher.
    const double pitch = words[dash].y - words[dash - 1].y;
    QStringList lines;
    for (const PdfWord& w : words) {
        // Words arrive in page order, so the first word of page 2 ends the first page.
        if (w.page != 1)
            break;
        // Rows count from the margin in line pitches. With six blank lines, the heading lands on
        // row 6 and the rule on row 7.
        const int row = qRound((w.y - margin) / pitch);
        const int col = qRound((w.x - margin) / charWidth);
        // Appends empty lines up to the row, so blank lines above a word stay in the result.
        while (lines.size() <= row)
            lines.append(QString());
        QString& line = lines[row];
        // Pads the line with spaces out to the word's column and then appends the word.
        // leftJustified does not truncate, so a line already past that column gets the word with
        // no space between.
        line = line.leftJustified(col, ' ') + w.text;
    }
    return lines;
}
// Dialogs during which something else happens, as a timer tick would while a dialog waits.
struct BusyDialogs : ScriptedDialogs {
    // Each callback runs at most once. std::exchange empties the member before the call, so a
    // dialog opened again from inside the callback does not re-run it.
    std::function<void()> duringMessage, duringSave;
    // Runs the pending callback first, then lets ScriptedDialogs record the question and give the
    // queued answer as usual.
    Answer message(QWidget* w, const QString& text, const QString& title, Icon icon, bool okCancel,
                   const QString& detail) override
    {
        if (duringMessage)
            std::exchange(duringMessage, {})();
        return ScriptedDialogs::message(w, text, title, icon, okCancel, detail);
    }
    // Same as message, for the save-file dialog.
    QString saveFile(QWidget* w, const QString& filter, int index, bool overwritePrompt) override
    {
        if (duringSave)
            std::exchange(duringSave, {})();
        return ScriptedDialogs::saveFile(w, filter, index, overwritePrompt);
    }
};
} // namespace

class TestLists : public QObject {
    Q_OBJECT

    AppState state;
    // Reset in init, so queued answers and recorded questions never carry from one test to the
    // next.
    ScriptedDialogs dialogs;
    // A fresh temporary folder for each test. Replacing the pointer destroys the previous
    // QTemporaryDir, which removes its folder by default.
    std::unique_ptr<QTemporaryDir> dir;
    // Passed to every list window as its parent widget. It is deleted in cleanup after each test.
    QWidget* mainWindow = nullptr;

    QString path(const QString& name) const { return dir->filePath(name); }

private slots:
    // QtTest calls init before each test function and cleanup after it.
    void init()
    {
        state = AppState();
        dialogs = ScriptedDialogs();
        dir = std::make_unique<QTemporaryDir>();
        mainWindow = new QWidget;
        mainWindow->resize(300, 200);
    }
    void cleanup() { delete mainWindow; }

    // Each window kind takes its heading from different state: RealTimeList from
    // ListUnit1/ListUnit2, FileList from RecUnit1 with an empty fourth cell, DataList from
    // CurrentReading's units.
    void windowsHaveTheirTitlesKeysAndHeadings()
    {
        state.ListUnit1 = "V";
        state.ListUnit2 = "Hz";
        state.RecUnit1 = "KOhm";
        state.CurrentReading.Unit1 = "KW";
        state.CurrentReading.Unit2 = "PF";
        RealTimeList live(state, dialogs, mainWindow);
        FileList file(state, dialogs, mainWindow);
        DataList data(state, dialogs, mainWindow);

        struct Expect {
            ListWindow* w;
            QString title;
            QStringList keys, tips, heading;
        } expect[] = {
            {&live, "RealTimeList", {"Save", "Print", "Statistics"}, {"Save As", "Print", "Statistics"},
             {"No.s", "Date Time", "V", "Hz"}},
            {&file, "FileList", {"Plot", "Print", "Statistics"}, {"Graphic Plot", "Print", "Statistics"},
             {"No.s", "Date Time", "KOhm", ""}},
            {&data, "DataList", {"Save", "Print", "Statistics"}, {"Save As", "Print", "Statistics"},
             {"No.s", "Date Time", "KW", "PF"}},
        };
        for (const Expect& e : expect) {
            QCOMPARE(e.w->windowTitle(), e.title);
            QStringList keys, tips;
            // The action's data string is the key that Toolbar1_ButtonClick takes elsewhere in
            // this file.
            for (QAction* a : e.w->Toolbar1()->actions()) {
                keys << a->data().toString();
                tips << a->toolTip();
            }
            QCOMPARE(keys, e.keys);
            QCOMPARE(tips, e.tips);
            // Row 0 of cells() is the heading, while rowCount() counts only records, so a new
            // window has none.
            QCOMPARE(e.w->model().cells(0), e.heading);
            QCOMPARE(e.w->model().rowCount(), 0);
            QCOMPARE(e.w->Grid()->model()->headerData(2, Qt::Horizontal).toString(), e.heading[2]);
            QVERIFY(e.w->Grid()->verticalHeader()->isHidden());
            QVERIFY(!e.w->Grid()->accessibleName().isEmpty());
        }
        QVERIFY(data.LblTitle());
        // The date-time column shows a full date and time without clipping.
        const QFontMetrics fm(live.Grid()->font());
        // Column 1 must fit the full date and time, and column 2 is exactly as wide as the text
        // "Function2".
        QVERIFY(live.Grid()->columnWidth(1) >= fm.horizontalAdvance("2011/01/10 14:30:05"));
        QCOMPARE(live.Grid()->columnWidth(2), fm.horizontalAdvance("Function2"));
        // The live list sits just right of the main window's frame, measured from the left edge of
        // the screen's available area.
        QCOMPARE(live.pos().x() - mainWindow->screen()->availableGeometry().x(), mainWindow->frameGeometry().width());
    }

    void closingRealTimeListClearsItsState()
    {
        // Non-default values, so the reset done by close can be seen.
        state.ListOpen = true;
        state.ListCount = 17;
        auto* live = new RealTimeList(state, dialogs, mainWindow);
        live->show();
        QPointer<RealTimeList> guard(live);
        live->close();
        // Both fields are cleared at once by close, before the deferred deletion.
        QVERIFY(!state.ListOpen);
        QCOMPARE(state.ListCount, 0);
        QTRY_VERIFY(!guard); // deleted later, with its rows
    }

    void theLiveListKeepsTheNewestRowInView()
    {
        RealTimeList live(state, dialogs, mainWindow);
        live.show();
        for (int i = 1; i <= 100; ++i)
            live.appendRecord(QString("%1\t2011/01/10 14:30:05\t12.34\t50.0").arg(i));
        // Scrolling can lag the appends, so this waits until the row under the viewport's last
        // pixel is index 99, the hundredth record.
        QTRY_COMPARE(live.Grid()->rowAt(live.Grid()->viewport()->height() - 1), 99);
        QCOMPARE(live.model().rowCount(), 100);
    }

    void modelGrowsColumnsForWiderRows()
    {
        ReadingsModel m;
        // The tester checks every signal and index the model emits from here on.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Even with no heading, the model reports four columns.
        QCOMPARE(m.rowCountWithHeading(), 0);
        QCOMPARE(m.columnCount(), 4);
        // A string row is split on tabs. Here the first row becomes the heading and is not counted
        // by rowCount.
        m.appendRow(Heading.join('\t'));
        // Six cells widen the model to six columns, and the heading is padded with empty cells to
        // match.
        m.appendRow("1\ta\tb\tc\td\te");
        QCOMPARE(m.columnCount(), 6);
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.cells(0), (QStringList{"No.s", "Date Time", "A", "Hz", "", ""}));
        // A row index past the end gives an empty list.
        QCOMPARE(m.cells(5), QStringList());
        // A hostile row with thousands of cells keeps the grid bounded.
        m.appendRow(QString(100000, '\t') + "x");
        // 100001 cells are capped at MaxColumns.
        QCOMPARE(m.columnCount(), ReadingsModel::MaxColumns);
        // clear drops the heading as well and returns to four columns.
        m.clear();
        QCOMPARE(m.rowCountWithHeading(), 0);
        QCOMPARE(m.columnCount(), 4);

        // A whole file at once: its first row is the heading.
        m.appendRows({{"No.s", "Date Time", "V"}, {"1", "x", "2", "3", "4"}, {"2"}});
        // Three rows, the first taken as heading, leave two records. The widest row, five cells,
        // sets the column count.
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.columnCount(), 5);
        QCOMPARE(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("V"));
        QCOMPARE(m.data(m.index(0, 4), Qt::DisplayRole).toString(), QString("4"));
        // A row shorter than the column count reads as empty text past its end.
        QCOMPARE(m.data(m.index(1, 3), Qt::DisplayRole).toString(), QString());
        // With a heading already present, both rows are added as records.
        m.appendRows({{"3"}, {"4"}});
        QCOMPARE(m.rowCount(), 4);
        // The new heading is padded to the model's current five columns.
        m.setHeading({"No.s", "Date Time", "A", "Hz"});
        QCOMPARE(m.cells(0), (QStringList{"No.s", "Date Time", "A", "Hz", ""}));
    }

    void saveGridWritesQuotedLinesExactly()
    {
        ReadingsModel m;
        m.appendRow(QStringList{"No.s", "Date Time", "KOhm"});
        m.appendRow("1\t2011/01/10 14:30:05\t12.34\t50.0");
        m.appendRow("2\t2011/01/10 14:30:07\tOL");
        QString error;
        QVERIFY(SaveGrid(m, path("list.pwq"), &error));
        // Each row, heading included, is written as columnCount cells, each followed by a tab,
        // wrapped in double quotes and ended with CRLF. The three-cell heading therefore gets one
        // empty cell and a trailing tab.
        QCOMPARE(readFile(path("list.pwq")), QByteArray("\"No.s\tDate Time\tKOhm\t\t\"\r\n"
                                                        "\"1\t2011/01/10 14:30:05\t12.34\t50.0\t\"\r\n"
                                                        "\"2\t2011/01/10 14:30:07\tOL\t\t\"\r\n"));

        // Same layout without the quotes.
        QVERIFY(DumpGrid(m, path("dump.pwq"), &error));
        QCOMPARE(readFile(path("dump.pwq")), QByteArray("No.s\tDate Time\tKOhm\t\t\r\n"
                                                        "1\t2011/01/10 14:30:05\t12.34\t50.0\t\r\n"
                                                        "2\t2011/01/10 14:30:07\tOL\t\t\r\n"));
    }

    void saveGridReportsAFailedWrite()
    {
        ReadingsModel m;
        m.appendRow(Heading.join('\t'));
        QString error;
        // A missing parent folder makes SaveGrid return false and fill in error.
        QVERIFY(!SaveGrid(m, path("no/such/folder/list.pwq"), &error));
        QVERIFY(!error.isEmpty());

        // A folder where the file should go: refused, the folder untouched.
        QVERIFY(QDir(dir->path()).mkdir("taken.pwq"));
        QVERIFY(!SaveGrid(m, path("taken.pwq"), &error));
        QVERIFY(QFileInfo(path("taken.pwq")).isDir());
    }

    void saveCommand_data()
    {
        QTest::addColumn<bool>("recording");
        // Answers are queued only when they are 0 or more, in the order the dialogs are asked:
        // warning first, then file.
        QTest::addColumn<int>("warningAnswer"); // -1: no warning expected
        QTest::addColumn<QString>("chosen");    // empty: dialog cancelled
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("errorShown");

        const int ok = int(Dialogs::Answer::Ok), cancel = int(Dialogs::Answer::Cancel);
        QTest::newRow("idle") << false << -1 << "list.pwq" << true << false;
        QTest::newRow("idle, dialog cancelled") << false << -1 << "" << false << false;
        QTest::newRow("recording, Cancel") << true << cancel << "list.pwq" << false << false;
        QTest::newRow("recording, OK") << true << ok << "list.pwq" << true << false;
        QTest::newRow("unwritable path") << false << -1 << "no/such/list.pwq" << false << true;
    }
    void saveCommand()
    {
        QFETCH(bool, recording);
        QFETCH(int, warningAnswer);
        QFETCH(QString, chosen);
        QFETCH(bool, written);
        QFETCH(bool, errorShown);

        state.Recording = recording;
        // The warning names only the file part, "rec.pwq", of this path.
        state.RecFileName = "/home/user/data/rec.pwq";
        int stops = 0;
        ListHooks hooks;
        // Counts the stops and clears Recording, so the lines below can tell whether the save
        // stopped recording.
        hooks.stopRecording = [&] {
            ++stops;
            state.Recording = false;
        };
        DataList list(state, dialogs, mainWindow, hooks);
        list.setUnits("A", "Hz");
        list.appendRecord(Record1);
        if (warningAnswer >= 0)
            dialogs.messageAnswers.enqueue(Dialogs::Answer(warningAnswer));
        // With no path queued, the save dialog returns empty, which stands for Cancel here.
        if (!chosen.isEmpty())
            dialogs.fileAnswers.enqueue(path(chosen));

        list.Toolbar1_ButtonClick("Save");

        int next = 0;
        if (warningAnswer >= 0) {
            // value() gives a default entry when the list is short, so a missing dialog fails the
            // field checks instead of reading out of range.
            const auto& w = dialogs.asked.value(next++);
            QCOMPARE(w.kind, QString("message"));
            QCOMPARE(w.title, QString("Warning!"));
            QCOMPARE(w.text, QString("Recording Mode!  \t\nSaving Data to rec.pwq\t\nClose it now?"));
            QCOMPARE(w.icon, Dialogs::Icon::Information);
            QVERIFY(w.okCancel);
        }
        // The file dialog follows unless the warning was answered Cancel. When recording and
        // answered OK, recording is stopped exactly once before it.
        const bool askedFile = warningAnswer != int(Dialogs::Answer::Cancel);
        QCOMPARE(stops, recording && askedFile ? 1 : 0);
        QCOMPARE(state.Recording, recording && !askedFile);
        if (askedFile) {
            const auto& s = dialogs.asked.value(next++);
            QCOMPARE(s.kind, QString("save"));
            QCOMPARE(s.text, DataFileFilter);
            // Filter index 2; "overwrite-prompt" in detail records that the dialog asks before
            // overwriting.
            QCOMPARE(s.filterIndex, 2);
            QCOMPARE(s.detail, QString("overwrite-prompt"));
            QCOMPARE(state.FileChosen, !chosen.isEmpty());
        }
        QCOMPARE(QFile::exists(path("list.pwq")), written);
        if (written)
            QVERIFY(readFile(path("list.pwq")).endsWith("\"1\t2011/01/10 14:30:05\t12.34\t50.0\t\"\r\n"));
        // Discounting the warning, exactly one message, the write error, appears for the
        // unwritable path, and none otherwise.
        QCOMPARE(dialogs.messages().size() - (warningAnswer >= 0 ? 1 : 0), errorShown ? 1 : 0);
    }

    void theWindowGoneDuringASaveDialogEndsTheSave_data()
    {
        QTest::addColumn<bool>("duringWarning");
        QTest::newRow("during the warning") << true;
        QTest::newRow("during the save dialog") << false;
    }
    void theWindowGoneDuringASaveDialogEndsTheSave()
    {
        QFETCH(bool, duringWarning);
        BusyDialogs busy;
        // Recording brings up the warning first. Without it, Save goes straight to the save
        // dialog.
        state.Recording = duringWarning;
        ListHooks hooks;
        hooks.stopRecording = [&] { state.Recording = false; };
        auto* live = new RealTimeList(state, busy, mainWindow, hooks);
        (duringWarning ? busy.duringMessage : busy.duringSave) = [&] { delete live; };
        // A path is queued, so a save that went on after the deletion would create list.pwq.
        busy.fileAnswers.enqueue(path("list.pwq"));

        live->Toolbar1_ButtonClick("Save");

        QVERIFY(!QFile::exists(path("list.pwq")));
        // Only the dialog open at the deletion was asked; nothing followed it.
        QCOMPARE(busy.asked.size(), 1);
    }

    void savedListReloadsWithTheSameColumns()
    {
        DataList list(state, dialogs, mainWindow);
        list.setUnits("KOhm", "");
        list.appendRecord("1\t2011/01/10 14:30:05\t0.123\t");
        list.appendRecord("2\t2011/01/10 14:30:07\tOL\t");
        // Written with the quoted layout, then read back through the program's own loader.
        QVERIFY(SaveGrid(list.model(), path("saved.pwq")));

        FileListSlot slot(state, dialogs, mainWindow);
        FileDialogSetup cmd1;
        dialogs.fileAnswers.enqueue(path("saved.pwq"));
        // Takes the queued path as the file dialog's answer and returns the FileList it opened.
        FileList* loaded = LoadDataFile(state, dialogs, mainWindow, cmd1, OpenFrom::Toolbar, slot, {});
        QVERIFY(loaded);
        // The round trip keeps four columns and the heading plus two records, "OL" included.
        QCOMPARE(loaded->model().columnCount(), 4);
        QCOMPARE(loaded->model().rowCountWithHeading(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(loaded->model().cells(r), list.model().cells(r));
        loaded->close();
    }

    void printsTheListLayout_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("printed"); // the lines after the heading and the dashes

        QTest::newRow("worked example") << QStringList{Record1}
                                        << QStringList{"      1  2011/01/10 14:30:05   12.34    50.0"};
        QTest::newRow("heading only") << QStringList{} << QStringList{};
        // Seven digits fill the number column. The empty second value leaves the line ending at
        // the first value, which is right-aligned in its 8 characters.
        QTest::newRow("seven-digit number, empty value 2")
            << QStringList{"1234567\t2011/01/10 14:30:05\t-OL\t"}
            << QStringList{"1234567  2011/01/10 14:30:05     -OL"};
    }
    void printsTheListLayout()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, printed);
        int off = 0, on = 0;
        ListHooks hooks;
        // Printing turns Timer1 off and back on around the job, once each.
        hooks.timer1Off = [&] { ++off; };
        hooks.timer1On = [&] { ++on; };
        state.ListUnit1 = "A";
        state.ListUnit2 = "Hz";
        RealTimeList list(state, dialogs, mainWindow, hooks);
        for (const QString& r : records)
            list.appendRecord(r);
        // The scripted printer dialog prints into this PDF. An empty path stands for a cancelled
        // dialog.
        dialogs.pdfPath = path("print.pdf");

        list.Toolbar1_ButtonClick("Print");

        QCOMPARE(off, 1);
        QCOMPARE(on, 1);
        // Six empty lines, the heading, the dashes, the records.
        const QStringList expected = QStringList(6, QString()) +
                                     QStringList{"   No.s            Date Time       A      Hz", QString(46, '-')} +
                                     printed;
        QCOMPARE(printedPage(dialogs.pdfPath), expected);
    }

    void rowsAppendedDuringThePrintoutArePrinted()
    {
        RealTimeList list(state, dialogs, mainWindow);
        list.setUnits("A", "Hz");
        list.appendRecord(Record1);
        dialogs.pdfPath = path("print.pdf");
        // A sample tick that fires while the printout lets events run.
        QTimer::singleShot(0, &list, [&] { list.appendRecord("2\t2011/01/10 14:30:07\t12.40\t50.0"); });

        list.Toolbar1_ButtonClick("Print");

        const QStringList page = printedPage(dialogs.pdfPath);
        // mid(8) skips the six blank lines, the heading and the rule.
        QCOMPARE(page.mid(8), (QStringList{"      1  2011/01/10 14:30:05   12.34    50.0",
                                           "      2  2011/01/10 14:30:07   12.40    50.0"}));
    }

    void closingTheWindowDuringThePrintoutEndsIt_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed") << false;
        QTest::newRow("deleted with the main window") << true;
    }
    void closingTheWindowDuringThePrintoutEndsIt()
    {
        QFETCH(bool, deleted);
        int on = 0;
        ListHooks hooks;
        hooks.timer1On = [&] { ++on; };
        // Created on the heap, because one data row deletes it outright.
        auto* list = new FileList(state, dialogs, mainWindow, hooks);
        list->setUnits("A", "Hz");
        for (int i = 1; i <= 200; ++i)
            list->appendRecord(QString("%1\t2011/01/10 14:30:05\t12.34\t50.0").arg(i));
        list->show();
        QPointer<FileList> guard(list);
        dialogs.pdfPath = path("closed.pdf");
        // Runs once the printout lets events through, after the heading has been printed.
        QTimer::singleShot(0, list, [&] {
            if (deleted)
                delete list;
            else
                list->close();
        });

        list->Toolbar1_ButtonClick("Print");

        // Timer1 is switched back on exactly once even when the window is gone.
        QCOMPARE(on, 1);
        // The window closed while events ran after the heading: the job ends there.
        QCOMPARE(printedPage(dialogs.pdfPath).mid(6),
                 (QStringList{"   No.s            Date Time       A      Hz", QString(46, '-')}));
        // After close the window is deleted later, so this waits for the guard to clear.
        QTRY_VERIFY(!guard);
    }

    void longListsRunOnToFurtherPages()
    {
        FileList list(state, dialogs, mainWindow);
        list.setUnits("V", "Hz");
        constexpr int Records = 300;
        for (int i = 1; i <= Records; ++i)
            list.appendRecord(QString("%1\t2011/01/10 14:30:05\t230.0\t50.0").arg(i));
        dialogs.pdfPath = path("long.pdf");

        list.Toolbar1_ButtonClick("Print");

        const QList<PdfWord> words = pdfWords(dialogs.pdfPath);
        QVERIFY(!words.isEmpty());
        QVERIFY(words.last().page > 1);
        int headings = 0, records = 0, lastRecordPage = 0;
        for (const PdfWord& w : words) {
            // Only the first page has a heading.
            headings += w.text == "No.s";
            records += w.text == "230.0";
            // The last record's number marks where it printed. It must be on the last page, so
            // records keep their order across pages.
            if (w.text == QString::number(Records))
                lastRecordPage = w.page;
        }
        QCOMPARE(headings, 1); // no page headings
        QCOMPARE(records, Records);
        QCOMPARE(lastRecordPage, words.last().page);
    }

    void printerDialogCancelledPrintsNothing()
    {
        int off = 0, on = 0;
        ListHooks hooks;
        hooks.timer1Off = [&] { ++off; };
        hooks.timer1On = [&] { ++on; };
        DataList list(state, dialogs, mainWindow, hooks);
        list.Toolbar1_ButtonClick("Print"); // pdfPath empty: the dialog is cancelled
        // Only the printer dialog was asked. The cancel still pairs Timer1 off with Timer1 on and
        // shows no message.
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked[0].kind, QString("printer"));
        QCOMPARE(off, 1);
        QCOMPARE(on, 1);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void plotSetsThePlotState_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QStringList>("values");
        // upper and lower are the unit's bounds; max and min are the axis range first shown.
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("min");

        const QStringList ones{"1.0", "1.0", "1.0"};
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("DC volts") << "V" << "" << ones << 1000.0 << -1000.0 << 1000.0 << -1000.0;
        // A second value column headed "Hz" raises the lower bound of amps from -1000 to 0.
        QTest::newRow("AC amps") << "A" << "50.0" << ones << 1000.0 << 0.0 << 1000.0 << 0.0;
        QTest::newRow("DC amps") << "A" << "" << ones << 1000.0 << -1000.0 << 1000.0 << -1000.0;
        QTest::newRow("diode") << "Diode(V)" << "" << ones << 2.0 << 0.0 << 2.0 << 0.0;
        QTest::newRow("resistance") << "KOhm" << "" << ones << 1000.0 << 0.0 << 1000.0 << 0.0;
        // Units without bounds start at the file's own range, whatever an earlier plot had.
        QTest::newRow("power") << "KW" << "0.98" << QStringList{"2.5", "-0.75", " 12.125"} << inf << -inf << 12.125
                               << -0.75;
        // "OL" counts as 0, so 0 becomes the min.
        QTest::newRow("apparent power, overload as 0") << "KVA" << "" << QStringList{"3.5", "OL", "4"} << inf
                                                       << -inf << 4.0 << 0.0;
        // With a single value, the range is widened: 3, 3, 3 gives 0 to 6.
        QTest::newRow("power, one value") << "KW" << "0.98" << QStringList{"3", "3", "3"} << inf << -inf << 6.0
                                          << 0.0;
        // With zero, negative zero and unreadable text, every value is 0 and the range becomes -1
        // to 1.
        QTest::newRow("power, all zero") << "KW" << "0.98" << QStringList{"0", "-0", "x"} << inf << -inf << 1.0
                                         << -1.0;
    }
    void plotSetsThePlotState()
    {
        QFETCH(QString, unit);
        QFETCH(QString, value2);
        QFETCH(QStringList, values);
        // Earlier bounds that each row must overwrite.
        state.PlotUpper = 7;
        state.PlotLower = -3;
        int plots = 0;
        ListHooks hooks;
        // Counts open requests in place of opening a plot window.
        hooks.openPlot = [&] { ++plots; };
        FileList list(state, dialogs, mainWindow, hooks);
        list.model().clear();
        // The fourth heading cell is "Hz" only when the row has a second value.
        list.model().appendRow(QStringList{"No.s", "Date Time", unit, value2.isEmpty() ? "" : "Hz"});
        for (int i = 1; i <= 3; ++i)
            list.appendRecord(QString("%1\t2011/01/10 14:30:0%1\t%2\t%3").arg(i).arg(values[i - 1], value2));

        list.Toolbar1_ButtonClick("Plot");

        QCOMPARE(plots, 1);
        QVERIFY(state.PlotOpen);
        QCOMPARE(state.PlotUnit, unit);
        QTEST(state.PlotUpper, "upper");
        QTEST(state.PlotLower, "lower");
        QTEST(state.PlotMax, "max");
        QTEST(state.PlotMin, "min");
        // The count covers all three records, and From/To span the whole list.
        QCOMPARE(state.PlotCount, 3);
        QCOMPARE(state.PlotFrom, 1);
        QCOMPARE(state.PlotTo, 3);
    }

    void plotOfAListWithoutRecordsDoesNothing()
    {
        int plots = 0;
        ListHooks hooks;
        hooks.openPlot = [&] { ++plots; };
        FileList list(state, dialogs, mainWindow, hooks);
        // The new FileList has no records yet, and after clear neither does the second click, so
        // neither opens a plot.
        list.Toolbar1_ButtonClick("Plot");
        list.model().clear();
        list.Toolbar1_ButtonClick("Plot");
        QCOMPARE(plots, 0);
        QVERIFY(!state.PlotOpen);
        // A key the window lacks does nothing either.
        list.Toolbar1_ButtonClick("Save");
        QVERIFY(dialogs.asked.isEmpty());
    }
};

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
