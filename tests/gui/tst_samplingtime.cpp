// The PC sampling time typed on the sampling panel (truncated) or after a click on the
// interval label (rounded, halves to even).
#include "recorderrig.h"

#include <QtTest>

class TestSamplingTime : public QObject {
    Q_OBJECT

private slots:
    void answers_data() {
        QTest::addColumn<bool>("fromPanel");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("interval"); // 0: unchanged

        QTest::newRow("panel 0") << true << "0" << 1;
        QTest::newRow("panel -1") << true << "-1" << 1;
        QTest::newRow("panel 86401") << true << "86401" << 86400;
        QTest::newRow("panel 2.5") << true << "2.5" << 2;
        QTest::newRow("panel 3.5") << true << "3.5" << 3;
        QTest::newRow("panel abc") << true << "abc" << 0;
        QTest::newRow("panel cancel") << true << "" << 0;
        QTest::newRow("label 0") << false << "0" << 1;
        QTest::newRow("label 86401") << false << "86401" << 86400;
        QTest::newRow("label 2.5") << false << "2.5" << 2;
        QTest::newRow("label 3.5") << false << "3.5" << 4;
        QTest::newRow("label 1,234") << false << "1,234" << 1234;
        QTest::newRow("label abc") << false << "abc" << 0;
        QTest::newRow("label cancel") << false << "" << 0;
    }

    void answers() {
        QFETCH(bool, fromPanel);
        QFETCH(QString, answer);
        QFETCH(int, interval);

        RecorderRig rig;
        rig.state.SampleInterval = 7;
        rig.state.SampleTicks = 3;
        rig.LblSample->setText(QStringLiteral("7 sec"));
        rig.dialogs.inputAnswers.enqueue(answer);
        if (fromPanel)
            rig.recorder->pcSamplingFromPanel();
        else
            rig.recorder->LblSample_Click();

        QCOMPARE(rig.dialogs.asked[0].kind, QStringLiteral("input"));
        QCOMPARE(rig.dialogs.asked[0].text,
                 QStringLiteral("Enter the SAMPLING TIME in seconds\r\n(1 <= t <= 86400 ) "));
        QCOMPARE(rig.dialogs.asked[0].title, QStringLiteral("Input Sampling Time"));
        QCOMPARE(rig.dialogs.asked[0].detail, QStringLiteral("7"));

        const bool refused = interval == 0 && !answer.isEmpty();
        QCOMPARE(rig.dialogs.messages(),
                 refused ? QStringList{QStringLiteral("Invalid, 1 <= t <= 86400, try again")}
                         : QStringList());
        QCOMPARE(rig.state.SampleInterval, interval ? interval : 7);
        QCOMPARE(rig.state.SampleTicks, interval ? 0 : 3);
        QCOMPARE(rig.LblSample->text(), QString::number(interval ? interval : 7) + QStringLiteral(" sec"));
        // The panel hides itself and switches the timers on once it has an answer; a cancel
        // only hides it; the label never touches either.
        QCOMPARE(rig.PicSampling->isHidden(), fromPanel && !refused);
        QCOMPARE(rig.timersOnCalls, fromPanel && interval ? 1 : 0);
    }

    // The label's default is the number its caption starts with, not the interval in force.
    void labelDefaultIsItsOwnNumber() {
        RecorderRig rig;
        rig.state.SampleInterval = 2;
        rig.LblSample->setText(QStringLiteral("45 sec"));
        rig.recorder->LblSample_Click();
        QCOMPARE(rig.dialogs.asked[0].detail, QStringLiteral("45"));
        QCOMPARE(rig.state.SampleInterval, 2);
    }
};

QTEST_MAIN(TestSamplingTime)
#include "tst_samplingtime.moc"
