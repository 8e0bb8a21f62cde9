// The real-time list fed by the sample tick: its own numbering beside the recording's,
// scrolling from the thirteenth row, and the dump of a full list.
#include "recorderrig.h"

#include <QtTest>

class TestRecordingList : public QObject {
    Q_OBJECT

private slots:
    // The list and the recording carry the same date-time and texts, each with its own number.
    void listAndRecordingTogether() {
        RecorderRig rig;
        rig.state.SampleInterval = 1;
        rig.startRecording(rig.path("both.pwq"));
        rig.tick(2);
        rig.openList();
        rig.LblValue->setText(QStringLiteral("-OL"));
        rig.tick(2);
        rig.recorder->CmdSaveStop_Click();

        QCOMPARE(rig.listRows, (QStringList{QStringLiteral("1\t2011/01/10 14:30:07\t-OL\t50.0"),
                                            QStringLiteral("2\t2011/01/10 14:30:08\t-OL\t50.0")}));
        const QByteArray file = RecorderRig::contents(rig.path("both.pwq"));
        QVERIFY(file.endsWith("3\t2011/01/10 14:30:07\t-OL\t50.0\r\n"
                              "4\t2011/01/10 14:30:08\t-OL\t50.0\r\n"));
        QCOMPARE(rig.state.ListCount, 2);
    }

    // Twelve rows fit; from the thirteenth on the list scrolls down by one row per new row.
    void scrollsFromTheThirteenthRow() {
        RecorderRig rig;
        rig.state.SampleInterval = 1;
        rig.openList();
        rig.tick(14);
        QList<bool> expected(12, false);
        expected << true << true;
        QCOMPARE(rig.listScrolls, expected);
    }

    void dumpAtAFullList_data() {
        QTest::addColumn<bool>("dumpSucceeds");
        QTest::addColumn<qint64>("countAfter");
        QTest::addColumn<int>("messages");

        QTest::newRow("dumped, numbering restarts") << true << qint64(1) << 0;
        QTest::newRow("dump fails, list keeps its rows") << false << qint64(86401) << 1;
    }

    // At its 86400th row the list is written to a date-time-named file in the current folder.
    void dumpAtAFullList() {
        QFETCH(bool, dumpSucceeds);
        QFETCH(qint64, countAfter);
        QFETCH(int, messages);

        RecorderRig rig;
        rig.state.SampleInterval = 1;
        rig.dumpSucceeds = dumpSucceeds;
        rig.openList();
        rig.state.ListCount = 86398;
        rig.tick();
        QVERIFY(rig.dumps.isEmpty());
        rig.tick(); // row 86400 at 14:30:06
        QCOMPARE(rig.dumps, QStringList{QDir::current().absoluteFilePath(QStringLiteral("0110143006.pwq"))});
        QCOMPARE(rig.listRows.last(), QStringLiteral("86400\t2011/01/10 14:30:06\t12.34\t50.0"));
        QVERIFY(rig.state.ListOpen);
        QVERIFY(!QGuiApplication::overrideCursor());

        rig.tick();
        QCOMPARE(rig.state.ListCount, countAfter);
        QCOMPARE(rig.listRows.last().section(QLatin1Char('\t'), 0, 0), QString::number(countAfter));
        QCOMPARE(rig.dialogs.messages().size(), messages);
        if (messages) {
            QVERIFY(rig.dialogs.messages()[0].contains(rig.dumps[0]));
            QVERIFY(rig.dialogs.messages()[0].contains(QStringLiteral("No space left on device")));
        }
    }
};

QTEST_MAIN(TestRecordingList)
#include "tst_recordinglist.moc"
