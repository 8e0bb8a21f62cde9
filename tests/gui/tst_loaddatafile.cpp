// The open command: data files, saved list files and odd files into FileList, and how it
// behaves during a recording.
#include "core/appstate.h"
#include "recording/filetransfer.h"
#include "recording/loaddatafile.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
using Rows = QList<QStringList>;

// A heading and two readings, tab separated with CR LF line ends; it loads as three grid rows
// counting the heading, and several tests use it as the list already on show.
const QByteArray AcFile = "No.s\tDate Time\tA\tHz\r\n"
                          "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n"
                          "2\t2011/01/10 14:30:07\t12.40\t50.1\r\n";
} // namespace

// Each test drives LoadDataFile directly, with a scripted dialog queue standing in for the user
// and a FileListSlot holding the list window that is on show.
class TestLoadDataFile : public QObject {
    Q_OBJECT

    AppState state;
    // File answers are queued per test; an open with nothing queued behaves as a cancelled dialog,
    // which several tests rely on.
    ScriptedDialogs dialogs;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<FileListSlot> slot;
    FileDialogSetup cmd1;
    // Counts the calls LoadDataFile makes to its stop callback, so a test can tell whether a
    // recording was ended.
    int stops = 0;

    // Returns an empty path if the file cannot be created or is written short, so a failed write
    // is queued as an empty answer rather than a path to a partial file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // The callback both counts the stop and clears Recording, so duringARecording can check that
    // loading went ahead only after the recording ended.
    FileList* open(OpenFrom from)
    {
        return LoadDataFile(state, dialogs, mainWindow.get(), cmd1, from, *slot, [this] {
            ++stops;
            state.Recording = false;
        });
    }
    // Row 0 is the heading, so an empty file gives no rows at all and a heading-only file gives
    // exactly one.
    static Rows rowsOf(const ReadingsModel& m)
    {
        Rows rows;
        for (int r = 0; r < m.rowCountWithHeading(); ++r)
            rows << m.cells(r);
        return rows;
    }

private slots:
    // Everything is rebuilt per test row so that queued answers, the Recording flag, the filter
    // and the open list never carry over; the slot is built after the window it is given.
    void init()
    {
        state = AppState();
        dialogs = ScriptedDialogs();
        dir = std::make_unique<QTemporaryDir>();
        mainWindow = std::make_unique<QWidget>();
        slot = std::make_unique<FileListSlot>(state, dialogs, mainWindow.get());
        cmd1 = {};
        stops = 0;
    }
    // The slot goes before the window it was given, so it never outlives it.
    void cleanup()
    {
        slot.reset();
        mainWindow.reset(); // closes the list windows with it
    }

    void loadsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows"); // grid rows, the heading first, padded to the columns

        QTest::newRow("data file") << AcFile
                                   << Rows{{"No.s", "Date Time", "A", "Hz"},
                                           {"1", "2011/01/10 14:30:05", "12.34", "50.0"},
                                           {"2", "2011/01/10 14:30:07", "12.40", "50.1"}};
        // An empty last heading and value still count as a fourth column, so the grid keeps four
        // cells per row.
        QTest::newRow("resistance, empty value 2")
            << QByteArray("No.s\tDate Time\tKOhm\t\r\n1\t2011/01/10 14:30:05\t0.123\t\r\n")
            << Rows{{"No.s", "Date Time", "KOhm", ""}, {"1", "2011/01/10 14:30:05", "0.123", ""}};
        // The surrounding quotes are dropped, and the trailing tab adds no fifth column.
        QTest::newRow("saved list file, quotes gone")
            << QByteArray("\"No.s\tDate Time\tV\tHz\t\"\r\n\"1\t2011/01/10 14:30:05\t230.1\t50.0\t\"\r\n")
            << Rows{{"No.s", "Date Time", "V", "Hz"}, {"1", "2011/01/10 14:30:05", "230.1", "50.0"}};
        QTest::newRow("list dump") << QByteArray("No.s\tDate Time\tKW\tPF\t\r\n1\t2011/01/10 14:30:05\t1.5\t0.98\t\r\n")
                                   << Rows{{"No.s", "Date Time", "KW", "PF"}, {"1", "2011/01/10 14:30:05", "1.5", "0.98"}};
        QTest::newRow("empty file") << QByteArray() << Rows{};
        QTest::newRow("heading only") << QByteArray("No.s\tDate Time\tA\tHz\r\n")
                                      << Rows{{"No.s", "Date Time", "A", "Hz"}};
        // Comma decimals from another locale stay inside their cell: one line, one row.
        QTest::newRow("commas") << QByteArray("No.s\tDate Time\tV\tHz\r\n1\t2011/01/10 14:30:05\t12,34\t50,0\r\n")
                                << Rows{{"No.s", "Date Time", "V", "Hz"}, {"1", "2011/01/10 14:30:05", "12,34", "50,0"}};
        // The widest line sets the column count: the heading is padded with one empty cell to
        // match the five-cell row.
        QTest::newRow("more cells widen the grid")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2\t3\t4\t5\r\n")
            << Rows{{"No.s", "Date Time", "A", "Hz", ""}, {"1", "2", "3", "4", "5"}};
        // A line cut short keeps what it has, and its missing cells come out empty: here
        // "2\t2011/01/1" becomes four cells, the last two blank.
        QTest::newRow("power loss: truncated last line, no CR LF")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2011/01/10 14:30:05\t12.34\t50.0\r\n2\t2011/01/1")
            << Rows{{"No.s", "Date Time", "A", "Hz"},
                    {"1", "2011/01/10 14:30:05", "12.34", "50.0"},
                    {"2", "2011/01/1", "", ""}};
        // Trailing NUL bytes add no row, so the grid matches the file without them.
        QTest::newRow("power loss: NUL padding")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2011/01/10 14:30:05\t12.34\t50.0\r\n") + QByteArray(512, '\0')
            << Rows{{"No.s", "Date Time", "A", "Hz"}, {"1", "2011/01/10 14:30:05", "12.34", "50.0"}};
    }
    // Each row writes the bytes to rec.pwq and opens it from the toolbar; the window title is the
    // file name, and no message may be shown.
    void loadsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        dialogs.fileAnswers.enqueue(write("rec.pwq", bytes));

        FileList* list = open(OpenFrom::Toolbar);

        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->windowTitle(), QString("rec.pwq"));
        QCOMPARE(rowsOf(list->model()), rows);
        // rowCount leaves out the heading; the max keeps the empty file at 0 rather than -1.
        QCOMPARE(list->model().rowCount(), std::max<qsizetype>(rows.size() - 1, 0));
        if (!rows.isEmpty())
            QCOMPARE(list->model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), rows[0][2]);
        QVERIFY(dialogs.messages().isEmpty());
    }

    // Per the asserts, the button asks with whatever filter cmd1 holds, while the toolbar puts
    // DataFileFilter into cmd1, which is why the later button open also asks with it.
    void theFilterComesFromTheToolbarOnly()
    {
        cmd1 = {"Text (*.txt)|*.txt|", 1};
        open(OpenFrom::Button); // cancelled
        open(OpenFrom::Toolbar);
        open(OpenFrom::Button);
        QCOMPARE(dialogs.asked.size(), 3);
        QCOMPARE(dialogs.asked[0].text, QString("Text (*.txt)|*.txt|"));
        QCOMPARE(dialogs.asked[1].text, DataFileFilter);
        QCOMPARE(dialogs.asked[2].text, DataFileFilter);
        QCOMPARE(dialogs.asked[0].kind, QString("open"));
        QVERIFY(!slot->window()); // every dialog cancelled: no window
    }

    void duringARecording_data()
    {
        QTest::addColumn<bool>("fromToolbar");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("toolbar: nothing at all") << true << false;
        QTest::newRow("button: stops, then loads") << false << true;
    }
    // During a recording the toolbar returns at once without asking or stopping, while the button
    // stops the recording once and then asks and loads as usual.
    void duringARecording()
    {
        QFETCH(bool, fromToolbar);
        QFETCH(bool, loaded);
        state.Recording = true;
        dialogs.fileAnswers.enqueue(write("rec.pwq", AcFile));

        FileList* list = open(fromToolbar ? OpenFrom::Toolbar : OpenFrom::Button);

        QCOMPARE(list != nullptr, loaded);
        QCOMPARE(stops, loaded ? 1 : 0);
        QCOMPARE(state.Recording, !loaded);
        QCOMPARE(dialogs.asked.size(), loaded ? 1 : 0);
        QVERIFY(cmd1.filter.isEmpty()); // the toolbar path ended before it set the filter
    }

    // Neither a cancel nor a folder path may disturb the list already on show or raise a message.
    void cancelChangesNothing()
    {
        dialogs.fileAnswers.enqueue(write("rec.pwq", AcFile));
        FileList* shown = open(OpenFrom::Toolbar);
        QVERIFY(shown);
        QVERIFY(!open(OpenFrom::Toolbar)); // cancelled
        // A path ending in a slash names a folder with no file title, and is refused without a
        // message.
        dialogs.fileAnswers.enqueue(dir->path() + "/"); // a folder, no file title
        QVERIFY(!open(OpenFrom::Toolbar));
        QCOMPARE(slot->window(), shown);
        QCOMPARE(shown->model().rowCountWithHeading(), 3);
        QVERIFY(dialogs.messages().isEmpty());
    }

    // Opening a second file yields a new window and retires the first; the QPointer turns null
    // once the deferred deletion runs, hence the QTRY.
    void anotherFileReplacesTheList()
    {
        dialogs.fileAnswers.enqueue(write("first.pwq", AcFile));
        QPointer<FileList> first = open(OpenFrom::Toolbar);
        dialogs.fileAnswers.enqueue(write("second.pwq", "No.s\tDate Time\tKOhm\t\r\n"));
        FileList* second = open(OpenFrom::Button);
        QVERIFY(second && second != first);
        QCOMPARE(second->windowTitle(), QString("second.pwq"));
        QCOMPARE(second->model().cells(0)[2], QString("KOhm"));
        QTRY_VERIFY(!first); // closed and deleted later
    }

    void anUnreadableFileIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.pwq";
        QTest::newRow("a folder") << "folder.pwq";
        QTest::newRow("a named pipe (would block)") << "pipe.pwq";
    }
    // All three paths exist or fail in a different way; each must give exactly one message naming
    // the file, and must leave the list on show untouched.
    void anUnreadableFileIsReported()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(dir->path()).mkdir("folder.pwq"));
        // Opening a FIFO for reading waits for a writer that never comes, so the loader has to
        // refuse it before reading.
        QCOMPARE(mkfifo(QFile::encodeName(dir->filePath("pipe.pwq")).constData(), 0600), 0);
        dialogs.fileAnswers.enqueue(write("rec.pwq", AcFile));
        FileList* shown = open(OpenFrom::Toolbar);
        dialogs.fileAnswers.enqueue(dir->filePath(name));

        QVERIFY(!open(OpenFrom::Toolbar));

        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].contains(name));
        // The list on show stays as it was.
        QCOMPARE(slot->window(), shown);
        QCOMPARE(shown->windowTitle(), QString("rec.pwq"));
        QCOMPARE(shown->model().rowCountWithHeading(), 3);
    }

    // The file is one byte over MaxDataFileBytes; it is refused with one message, and no list
    // window is created.
    void anOversizedFileIsRefused()
    {
        const QString path = dir->filePath("huge.pwq");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(MaxDataFileBytes + 1)); // sparse: takes no disk space
        f.close();
        dialogs.fileAnswers.enqueue(path);

        QVERIFY(!open(OpenFrom::Toolbar));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(!slot->window());
    }
};

// Builds the application object the widgets need and runs every private slot, with init and
// cleanup around each one.
QTEST_MAIN(TestLoadDataFile)
#include "tst_loaddatafile.moc"
