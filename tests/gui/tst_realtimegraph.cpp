// The real-time graph window: the frame and points on its retained image, the sweep, the
// limit panel with its messages and key filters, printing through PDF, and closing on a
// change of units (also with its own dialog open).
#include "core/appstate.h"
#include "app/program.h"
#include "graphs/realtimeslm.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "support/chartpixels.h"
#include "support/panelrig.h"
#include "support/programrig.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace chart;

namespace {

// A graph window over a value label of its own, in amperes with the range 0..1000.
struct GraphRig {
    AppState state;
    ScriptedDialogs dialogs;
    FixedClock clock;
    QLabel lblValue;
    QPointer<RealTimeSLM> graph;

    explicit GraphRig(Dialogs* realDialogs = nullptr)
    {
        state.CurrentReading.Unit1 = state.GraphUnit1 = "A";
        state.CurrentReading.Unit2 = state.GraphUnit2 = "Hz";
        state.GraphUpper = 1000;
        state.GraphLower = -1000;
        state.GraphMax = 1000;
        state.GraphMin = 0;
        state.GraphOpen = true;
        graph = new RealTimeSLM(state, realDialogs ? *realDialogs : dialogs, clock, &lblValue, nullptr);
        graph->setAttribute(Qt::WA_DeleteOnClose);
        graph->show();
        graph->Timer1->stop(); // the test ticks by itself
    }
    ~GraphRig() { delete graph.data(); }

    void tick(const QString& value)
    {
        lblValue.setText(value);
        graph->Timer1_Timer();
    }
    const QImage& image() const { return graph->surface().image(); }
    // Black pixels strictly inside the plot area: the data lines.
    int dataPixels() const
    {
        const ChartGeometry& g = graph->geometry();
        return blacks(image(), QRect(g.left, g.bottom - g.height + 1, g.width, g.height - 1));
    }
    void limits(const QString& max, const QString& min, const QString& counts)
    {
        graph->TxtMax->setText(max);
        graph->TxtMin->setText(min);
        graph->TxtCounts->setText(counts);
        graph->CmdOK_Click();
    }
};

} // namespace

class TestRealTimeGraph : public QObject {
    Q_OBJECT

private slots:
    void frameAtInitialSize()
    {
        GraphRig rig;
        QCOMPARE(rig.graph->size(), QSize(349, 313));
        QCOMPARE(rig.graph->windowTitle(), QString("Real Time Graph"));
        const ChartGeometry& g = rig.graph->geometry();
        QCOMPARE(g.bottom, 286);
        QCOMPARE(g.height, 213);
        QCOMPARE(g.width, 270);
        QCOMPARE(rig.graph->TxtCounts->text(), QString("270"));
        QCOMPARE(rig.graph->TxtMax->text(), QString("1000"));
        QCOMPARE(rig.graph->TxtMin->text(), QString("0"));

        rig.tick("500");
        const QImage& img = rig.image();
        // Axes, 2 pixels wide: the vertical one at x = 58 from y = 291 up to 68, the
        // horizontal one at y = 292 from x = 58 to 332.
        for (int y : {68, 100, 180, 291})
            QVERIFY2(isBlack(img, 58, y), qPrintable(QString::number(y)));
        QVERIFY(!isBlack(img, 58, 64));
        for (int x : {58, 100, 200, 332})
            QVERIFY2(isBlack(img, x, 292), qPrintable(QString::number(x)));
        QVERIFY(!isBlack(img, 336, 292));
        // Ticks at B - i H/16, dashed; the even ones reach 8 pixels out.
        for (int i = 0; i <= 16; ++i) {
            const int y = qRound(286 - i * 213.0 / 16);
            QVERIFY2(isBlack(img, 56, y), qPrintable(QString("tick %1").arg(i)));
            QCOMPARE(blacks(img, QRect(50, y, 3, 1)) > 0, i % 2 == 0);
        }
        // Centre line solid grey, the other grid lines dotted grey, the area between white.
        QCOMPARE(count(img, QRect(60, 180, 271, 1), qRgb(192, 192, 192)), 271);
        for (int y : {73, 100, 126, 153, 206, 233, 259, 286}) {
            const int grey = count(img, QRect(60, y, 270, 1), qRgb(192, 192, 192));
            QVERIFY2(grey > 100 && grey < 170, qPrintable(QString("y %1: %2").arg(y).arg(grey)));
        }
        QCOMPARE(count(img, QRect(61, 160, 269, 15), qRgb(255, 255, 255)), 269 * 15);
        // Labels left of the axis, the unit above it, the time label under the start.
        QVERIFY(blacks(img, QRect(0, 280, 50, 12)) > 0);  // "0.0"
        QVERIFY(blacks(img, QRect(0, 67, 50, 12)) > 0);   // "1000.0"
        QVERIFY(blacks(img, QRect(50, 48, 20, 12)) > 0);  // "A"
        QVERIFY(blacks(img, QRect(20, 296, 60, 12)) > 0); // "14:30:05"
        QVERIFY(blacks(img, QRect(0, 0, 349, 40)) == 0);  // nothing under the toolbar
    }

    void pointHeights_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("y"); // where the line from the previous point ends

        QTest::newRow("above Max: 5 above the top line") << "1500" << 68;
        QTest::newRow("OL above") << " OL" << 68;
        QTest::newRow("below Min: 3 below the bottom line") << "-12.5" << 289;
        QTest::newRow("-OL below") << "-OL" << 289;
        QTest::newRow("at Max: the top line") << "1000" << 73;
        QTest::newRow("half way") << "500" << 180;
    }

    void pointHeights()
    {
        QFETCH(QString, value);
        QFETCH(int, y);
        GraphRig rig;
        rig.tick("250"); // offset 0: the frame, and no line
        QCOMPARE(rig.dataPixels(), 0);
        rig.tick(value); // offset 1: the line ends at (61, y)
        QVERIFY(isBlack(rig.image(), 61, y));
        QVERIFY(isBlack(rig.image(), 60, qRound(286 - 213 * 0.25)));
        QCOMPARE(blacks(rig.image(), QRect(62, 60, 5, 230)), 0); // nothing further on yet
    }

    void firstPointDrawsNoLine_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("after a resize") << "resize";
        QTest::newRow("after OK") << "ok";
    }

    void firstPointDrawsNoLine()
    {
        QFETCH(QString, event);
        GraphRig rig;
        for (int i = 0; i < 20; ++i)
            rig.tick(i % 2 ? "900" : "100");
        QVERIFY(rig.dataPixels() > 0);
        if (event == "resize")
            rig.graph->resize(420, 360);
        else
            rig.limits("800", "100", "27");
        QCOMPARE(rig.graph->pointOffset(), -rig.graph->pointStep());
        rig.tick("500");
        QCOMPARE(rig.graph->pointOffset(), 0.0);
        QCOMPARE(rig.dataPixels(), 0);
        rig.tick("700");
        QVERIFY(rig.dataPixels() > 0);
    }

    void sweepWrapsAndRedraws()
    {
        GraphRig rig;
        int points = 0;
        do {
            rig.tick(points % 2 ? "900" : "100");
            ++points;
        } while (rig.graph->pointOffset() < 271);
        QCOMPARE(points, 272);
        QVERIFY(isBlack(rig.image(), 330, qRound(286 - 213 * 0.1)));
        rig.tick("500");
        QCOMPARE(rig.graph->pointOffset(), 0.0);
        QCOMPARE(rig.dataPixels(), 0); // cleared: the earlier sweep left nothing behind
        QVERIFY(isBlack(rig.image(), 58, 180)); // and the frame is back
    }

    void emptyRangeKeepsPointsOnBottomLine()
    {
        GraphRig rig;
        rig.state.GraphMax = rig.state.GraphMin = 0; // a unit outside the tables, before any opening
        rig.tick("5");
        rig.tick("OL");
        rig.tick("-3");
        QVERIFY(isBlack(rig.image(), 61, 286));
        QVERIFY(isBlack(rig.image(), 62, 286));
        QCOMPARE(blacks(rig.image(), QRect(60, 60, 5, 225)), 0);
    }

    void tinyWindowDrawsNothing()
    {
        GraphRig rig;
        for (QSize size : {QSize(70, 313), QSize(349, 90), QSize(1, 1)}) {
            rig.graph->resize(size);
            for (int i = 0; i < 3; ++i)
                rig.tick("500");
            QCOMPARE(rig.image().size(), size);
            QCOMPARE(blacks(rig.image(), rig.image().rect()), 0);
        }
        rig.graph->resize(349, 313);
        rig.tick("500");
        QVERIFY(isBlack(rig.image(), 58, 180));
    }

    void limits_data()
    {
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("graphMax");
        QTest::addColumn<double>("graphMin");
        QTest::addColumn<double>("step");

        const QString value = "-1000 <= Value <= 1000, try again!";
        const QString counts = "10 <= Counts <= 864000, try again!";
        QTest::newRow("Max = Min") << "500" << "500" << "27" << value << 1000.0 << 0.0 << 1.0;
        QTest::newRow("Max below Min") << "100" << "200" << "27" << value << 1000.0 << 0.0 << 1.0;
        QTest::newRow("Max above upper") << "1000.5" << "0" << "27" << value << 1000.0 << 0.0 << 1.0;
        QTest::newRow("Min below lower") << "10" << "-1001" << "27" << value << 1000.0 << 0.0 << 1.0;
        QTest::newRow("counts 9: limits kept") << "800" << "-100" << "9" << counts << 800.0 << -100.0 << 1.0;
        QTest::newRow("counts 864001: limits kept")
            << "800" << "-100" << "864001" << counts << 800.0 << -100.0 << 1.0;
        QTest::newRow("accepted") << "800" << "-100" << "27" << "" << 800.0 << -100.0 << 10.0;
        QTest::newRow("largest counts") << "1000" << "-1000" << "864000" << "" << 1000.0 << -1000.0 << 270.0 / 864000;
    }

    void limits()
    {
        QFETCH(QString, max);
        QFETCH(QString, min);
        QFETCH(QString, counts);
        QFETCH(QString, message);
        GraphRig rig;
        rig.graph->Toolbar1_ButtonClick("Limit");
        QVERIFY(rig.graph->PMessage->isVisible());
        rig.limits(max, min, counts);
        if (message.isEmpty()) {
            QVERIFY(rig.dialogs.asked.isEmpty());
            QVERIFY(!rig.graph->PMessage->isVisible());
        } else {
            QCOMPARE(rig.dialogs.messages(), QStringList{message});
            QCOMPARE(rig.dialogs.asked.first().icon, Dialogs::Icon::Critical);
            QVERIFY(rig.graph->PMessage->isVisible()); // open for a new try
        }
        QTEST(rig.state.GraphMax, "graphMax");
        QTEST(rig.state.GraphMin, "graphMin");
        QTEST(rig.graph->pointStep(), "step");
        rig.graph->Toolbar1_ButtonClick("Limit"); // toggles
        QCOMPARE(rig.graph->PMessage->isVisible(), message.isEmpty());
    }

    void newLimitsDrawn()
    {
        GraphRig rig;
        rig.limits("2", "-2", "27");
        rig.tick("0");
        rig.tick("1"); // 10 pixels on, three quarters up
        QVERIFY(isBlack(rig.image(), 70, qRound(286 - 213 * 0.75)));
        QCOMPARE(rig.graph->TxtCounts->text(), QString("27"));
    }

    void keyFiltersAndEnterOrder()
    {
        GraphRig rig;
        rig.graph->Toolbar1_ButtonClick("Limit");
        rig.graph->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.graph));
        for (QLineEdit* box : {rig.graph->TxtMax, rig.graph->TxtMin, rig.graph->TxtCounts})
            box->clear();
        QTest::keyClicks(rig.graph->TxtMax, "9a0-.5 x");
        QCOMPARE(rig.graph->TxtMax->text(), QString("90-.5"));
        QTest::keyClick(rig.graph->TxtMax, Qt::Key_Backspace);
        QTest::keyClick(rig.graph->TxtMax, Qt::Key_Backspace);
        QTest::keyClick(rig.graph->TxtMax, Qt::Key_Backspace);
        QCOMPARE(rig.graph->TxtMax->text(), QString("90"));
        QTest::keyClick(rig.graph->TxtMax, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), rig.graph->TxtMin);
        QTest::keyClicks(rig.graph->TxtMin, "-1e5");
        QCOMPARE(rig.graph->TxtMin->text(), QString("-15"));
        QTest::keyClick(rig.graph->TxtMin, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), rig.graph->TxtCounts);
        QTest::keyClicks(rig.graph->TxtCounts, "5-.4");
        QCOMPARE(rig.graph->TxtCounts->text(), QString("54"));
        QTest::keyClick(rig.graph->TxtCounts, Qt::Key_A, Qt::ControlModifier); // select all still works
        QTest::keyClicks(rig.graph->TxtCounts, "5x4");
        QCOMPARE(rig.graph->TxtCounts->text(), QString("54"));
        QTest::keyClick(rig.graph->TxtCounts, Qt::Key_Backtab, Qt::ShiftModifier); // focus moves
        QCOMPARE(QApplication::focusWidget(), rig.graph->TxtMax);
        QTest::keyClick(rig.graph->TxtMax, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.graph->TxtCounts);
        QTest::keyClick(rig.graph->TxtCounts, Qt::Key_Return); // acts as OK
        QVERIFY(rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.state.GraphMax, 90.0);
        QCOMPARE(rig.state.GraphMin, -15.0);
        QCOMPARE(rig.graph->pointStep(), 5.0);
        QVERIFY(!rig.graph->PMessage->isVisible());
    }

    void coveredAndUncoveredShowsChart()
    {
        GraphRig rig;
        rig.tick("100");
        rig.tick("900");
        // What a paint event puts on the screen is the retained chart.
        QImage shown(rig.graph->size(), QImage::Format_RGB32);
        rig.graph->Toolbar1->hide();
        rig.graph->render(&shown);
        QCOMPARE(shown, rig.image());
    }

    void printsChart()
    {
        GraphRig rig;
        QTemporaryDir dir;
        for (int i = 0; i < 40; ++i)
            rig.tick(i % 2 ? "900" : "100");
        rig.dialogs.pdfPath = dir.filePath("graph.pdf");
        rig.graph->Toolbar1_ButtonClick("Limit");
        rig.graph->Toolbar1_ButtonClick("Print");
        QVERIFY(rig.graph->Toolbar1->isVisible());
        QVERIFY(!rig.graph->PMessage->isVisible());
        const QImage page = pdfPage(rig.dialogs.pdfPath);
        QVERIFY(!page.isNull());
        // The chart fills the page's width: its axes and zigzag make many dark pixels in the
        // page's upper part, none in the lower part.
        QVERIFY2(darkPixels(page.copy(0, 0, page.width(), page.height() / 2)) > 500,
                 qPrintable(QString::number(darkPixels(page))));
        QCOMPARE(darkPixels(page.copy(0, page.height() * 3 / 4, page.width(), page.height() / 4)), 0);

        rig.dialogs.pdfPath.clear(); // cancelled: nothing printed
        rig.graph->Toolbar1_ButtonClick("Print");
        QVERIFY(rig.graph->Toolbar1->isVisible());
        QCOMPARE(rig.dialogs.messages(), QStringList());
    }

    void unitChangeClosesWithinASecond()
    {
        GraphRig rig;
        rig.graph->Timer1->start();
        rig.state.CurrentReading.Unit2 = "";
        QTRY_VERIFY_WITH_TIMEOUT(rig.graph.isNull(), 1500);
        QVERIFY(!rig.state.GraphOpen);
    }

    // The units change while one of the graph's own dialogs is open (a real one, a child of
    // the graph): the graph goes from the screen at the next tick and is deleted once the
    // dialog has returned, which then touches nothing.
    void unitChangeWithRealDialogOpen_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("message box") << false;
        QTest::newRow("print dialog") << true;
    }

    void unitChangeWithRealDialogOpen()
    {
        QFETCH(bool, print);
        QtDialogs real;
        GraphRig rig(&real);
        rig.graph->Timer1->start();
        bool hiddenWhileOpen = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            rig.state.CurrentReading.Unit1 = "V";
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Answered once the tick has seen the new unit (or after a bound).
            if (!rig.state.GraphOpen || waited.elapsed() > 5000) {
                hiddenWhileOpen = rig.graph && !rig.graph->isVisible();
                dialog->reject();
            }
        });
        poll.start();
        if (print)
            rig.graph->Toolbar1_ButtonClick("Print");
        else
            rig.limits("5", "5", "27"); // the Value message
        poll.stop();
        QVERIFY(hiddenWhileOpen);
        QVERIFY(!rig.state.GraphOpen);
        QTRY_VERIFY(rig.graph.isNull());
    }

    // The whole program: "Graph" opens the window beside the panel once; a change of the
    // meter's function closes it.
    void programOpensAndClosesGraph()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        p.CmdGraph_Click();
        QPointer<RealTimeSLM> graph = rig.program->realTimeGraph();
        QVERIFY(graph);
        QVERIFY(graph->isVisible());
        p.Toolbar1_ButtonClick("Graph");
        QCOMPARE(rig.program->realTimeGraph(), graph.data());
        QTRY_VERIFY_WITH_TIMEOUT(graph->geometry().drawable() && graph->pointOffset() >= 0, 3000);
        QTRY_VERIFY(blacks(graph->surface().image(), QRect(60, 74, 270, 211)) > 0 || graph->pointOffset() >= 1);

        rig.meter.engine().setReading(Frame(0x40, 0x23, 0x00, 0x50, 0x00, 0x00, 0x05));
        QTRY_VERIFY_WITH_TIMEOUT(graph.isNull(), 3000);
        QVERIFY(!rig.state.GraphOpen);
        p.CmdGraph_Click(); // a new graph in volts
        QVERIFY(rig.program->realTimeGraph());
        QCOMPARE(rig.state.GraphUnit1, QString("V"));
    }
};

QTEST_MAIN(TestRealTimeGraph)
#include "tst_realtimegraph.moc"
