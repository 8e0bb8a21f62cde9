// The data plot window: the frame on every resize and its minimum size, DrawPlot's points,
// grid lines and record marks, the limit panel, printing through PDF, and a list or plot
// window that goes away while a drawing is pending or running.
#include "core/appstate.h"
#include "app/program.h"
#include "graphs/drawplot.h"
#include "graphs/listplot.h"
#include "recording/listwindow.h"
#include "recording/plotstate.h"
#include "support/chartpixels.h"
#include "support/programrig.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace chart;

namespace {

// A file list of diode readings (range 0..2) and a plot window over it, with the drawing
// left to the test.
struct PlotRig {
    AppState state;
    ScriptedDialogs dialogs;
    QPointer<FileList> list;
    QPointer<ListPlot> plot;

    explicit PlotRig(const QStringList& values, const QString& unit = "Diode(V)")
    {
        list = new FileList(state, dialogs, nullptr);
        list->model().clear();
        list->model().appendRow(QStringList{"No.s", "Date Time", unit, ""});
        QList<QStringList> rows;
        for (int i = 0; i < values.size(); ++i)
            rows.append({QString::number(i + 1), "2011/01/10 14:30:05", values[i], ""});
        list->model().appendRows(rows);
        if (SetPlotState(state, list->model()))
            open();
    }
    ~PlotRig()
    {
        delete plot.data();
        delete list.data();
    }

    void open()
    {
        plot = new ListPlot(state, dialogs, nullptr, list);
        plot->setAttribute(Qt::WA_DeleteOnClose);
        plot->show();
        // The window takes its least outer size once it shows, as it would under a window manager.
        if (!QTest::qWaitFor(
                [this] { return plot->frameGeometry().height() >= ListPlot::minimumOuterSize().height(); }))
            qWarning("the plot window did not take its least outer size");
    }
    DrawPlotEnd draw(int sliceMs = 20)
    {
        plot->Timer1->stop();
        return DrawPlot(*plot, list, sliceMs);
    }
    const QImage& image() const { return plot->surface().image(); }
    void limits(const QString& min, const QString& max, const QString& from, const QString& to)
    {
        plot->TxtT1->setText(min);
        plot->TxtT2->setText(max);
        plot->TxtR1->setText(from);
        plot->TxtR2->setText(to);
        plot->CmdOK_Click();
    }
};

QStringList repeated(const QString& value, int n) { return QStringList(n, value); }

} // namespace

class TestListPlot : public QObject {
    Q_OBJECT

private slots:
    void frameAtMinimumSize()
    {
        PlotRig rig(repeated("1", 10));
        QCOMPARE(rig.plot->windowTitle(), QString("Plot File "));
        // The initial 392 x 313 is below the smallest outer height: once the window shows
        // (and its frame is known) it snaps to 391.
        QTRY_COMPARE(rig.plot->frameGeometry().height(), ListPlot::minimumOuterSize().height());
        QCOMPARE(rig.plot->width(), 392);
        const ChartGeometry& g = rig.plot->geometry();
        QCOMPARE(rig.image().size(), rig.plot->size());
        QCOMPARE(g.bottom, rig.plot->height() - 27);
        QCOMPARE(g.height, rig.plot->height() - 100);
        QCOMPARE(g.width % 30, 0);
        QVERIFY(rig.plot->Timer1->isActive());
        QCOMPARE(rig.plot->TxtT1->text(), QString("0"));
        QCOMPARE(rig.plot->TxtT2->text(), QString("2"));
        QCOMPARE(rig.plot->TxtR1->text(), QString("1"));
        QCOMPARE(rig.plot->TxtR2->text(), QString("10"));

        const QImage& img = rig.image();
        const int b = g.bottom, top = g.bottom - g.height, right = g.left + g.width;
        for (int y : {top - 5, top, (top + b) / 2, b + 5})
            QVERIFY2(isBlack(img, 58, y), qPrintable(QString::number(y)));
        for (int x : {58, 100, right + 1})
            QVERIFY2(isBlack(img, x, b + 6), qPrintable(QString::number(x)));
        for (int i = 0; i <= 16; ++i) {
            const int y = qRound(b - i * g.height / 16.0);
            QVERIFY2(isBlack(img, 55, y), qPrintable(QString("tick %1").arg(i)));
            QCOMPARE(blacks(img, QRect(50, y, 3, 1)) > 0, i % 2 == 0);
        }
        // The plot area is white until DrawPlot; the labels and the unit lie outside it.
        QCOMPARE(count(img, QRect(60, top, g.width + 1, g.height + 1), qRgb(255, 255, 255)),
                 (g.width + 1) * (g.height + 1));
        QVERIFY(blacks(img, QRect(0, b - 8, 50, 16)) > 0);    // " 0.0"
        QVERIFY(blacks(img, QRect(0, top - 8, 50, 16)) > 0);  // " 2.0"
        QVERIFY(blacks(img, QRect(20, top - 40, 60, 14)) > 0); // "Diode(V)"
    }

    void snapsBackToMinimumSize()
    {
        PlotRig rig(repeated("1", 10));
        rig.plot->resize(200, 150);
        QCOMPARE(rig.plot->frameGeometry().size(), ListPlot::minimumOuterSize());
        rig.plot->resize(500, 300);
        QCOMPARE(rig.plot->width(), 500);
        QCOMPARE(rig.plot->frameGeometry().height(), ListPlot::minimumOuterSize().height());
        rig.plot->resize(600, 450);
        QCOMPARE(rig.plot->size(), QSize(600, 450));
        QCOMPARE(rig.plot->geometry().width, 540);
        QCOMPARE(rig.image().size(), QSize(600, 450));
    }

    void recordMarks()
    {
        PlotRig rig(repeated("1", 10)); // a line across the middle
        rig.plot->resize(390, 400);      // width 330, 33 pixels a record
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
        const ChartGeometry& g = rig.plot->geometry();
        QCOMPARE(g.width, 330);
        const QImage& img = rig.image();
        const int b = g.bottom, h = g.height;
        for (int r = 1; r <= 10; ++r) {
            const int x = 60 + (r - 1) * 33;
            const bool numbered = QList<int>{1, 2, 4, 6, 8, 10}.contains(r);
            // A dotted line from the bottom line to 10 above the top, or a short mark across
            // the centre line only.
            const int upper = count(img, QRect(x, b - h - 10, 1, h / 2), qRgb(192, 192, 192));
            const int centre = count(img, QRect(x, b - h / 2 - 15, 1, 30), qRgb(192, 192, 192));
            const int number = blacks(img, QRect(x - 14, b + 10, 14, 12));
            if (numbered) {
                QVERIFY2(upper > h / 8 && number > 0, qPrintable(QString("record %1: %2 %3").arg(r).arg(upper).arg(number)));
            } else {
                QVERIFY2(upper == 0 && centre >= 15 && number == 0, qPrintable(QString("record %1").arg(r)));
            }
        }
        QCOMPARE(rig.plot->windowTitle(), QString("Plot File "));
        if (!qEnvironmentVariableIsEmpty("SAVE_CHART"))
            img.save(qEnvironmentVariable("SAVE_CHART"));
    }

    void gridAndPoints()
    {
        // Above Max 5 pixels over the top line, below Min 3 under the bottom line, "OL" as 0.
        PlotRig rig({"3", "-1", "OL", "2", "0.5"});
        rig.plot->resize(360, 400); // width 300, 60 pixels a record
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
        const ChartGeometry& g = rig.plot->geometry();
        const QImage& img = rig.image();
        const int b = g.bottom, top = b - g.height;
        QVERIFY(isBlack(img, 60, top - 5));
        QVERIFY(isBlack(img, 120, b + 3));
        QVERIFY(isBlack(img, 180, b));
        QVERIFY(isBlack(img, 240, top));
        QVERIFY(isBlack(img, 300, qRound(b - g.height / 4.0)));
        // Centre line solid, seven dotted grid lines; the last record is one step short of
        // the right end.
        QVERIFY(count(img, QRect(62, qRound(b - g.height / 2.0), 50, 1), qRgb(192, 192, 192)) >= 48);
        const int dotted = count(img, QRect(200, qRound(b - g.height / 8.0), 40, 1), qRgb(192, 192, 192));
        QVERIFY2(dotted >= 15 && dotted <= 25, qPrintable(QString::number(dotted)));
        QCOMPARE(blacks(img, QRect(302, top - 6, 58, g.height + 9)), 0);
    }

    void denseListFillsEveryColumn()
    {
        // Ten records a pixel column, swinging from the bottom line to the top line: every
        // column of the range is black from top to bottom.
        QStringList values;
        for (int i = 0; i < 2700; ++i)
            values << (i % 2 ? "2" : "0");
        PlotRig rig(values);
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
        const ChartGeometry& g = rig.plot->geometry();
        QCOMPARE(g.width, 330);
        const int columns = 2700 * 330 / 2700;
        for (int x = 61; x < 60 + columns - 1; ++x) {
            const int black = blacks(rig.image(), QRect(x, g.bottom - g.height, 1, g.height + 1));
            QVERIFY2(black == g.height + 1, qPrintable(QString("x %1: %2").arg(x).arg(black)));
        }
        QCOMPARE(blacks(rig.image(), QRect(60 + columns + 1, 80, 30, 200)), 0);
    }

    // A unit without bounds: the axis spans the file's values, and any Min below Max is taken.
    void unitWithoutBoundsSpansTheFile_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("power") << "KW";
        QTest::newRow("apparent power") << "KVA";
        QTest::newRow("frequency") << "Hz";
    }
    void unitWithoutBoundsSpansTheFile()
    {
        QFETCH(QString, unit);
        PlotRig rig({"5", "7", "-2"}, unit);
        QCOMPARE(rig.state.PlotMin, -2.0);
        QCOMPARE(rig.state.PlotMax, 7.0);
        QCOMPARE(rig.plot->TxtT1->text(), QString("-2"));
        QCOMPARE(rig.plot->TxtT2->text(), QString("7"));
        rig.plot->resize(360, 400); // width 300, 100 pixels a record
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
        const ChartGeometry& g = rig.plot->geometry();
        QVERIFY(isBlack(rig.image(), 60, qRound(g.bottom - g.height * 7.0 / 9.0)));
        QVERIFY(isBlack(rig.image(), 160, g.bottom - g.height));
        // The last record lies on the bottom line; the line to it runs down just before x 260.
        QVERIFY(blacks(rig.image(), QRect(256, g.bottom - 13, 4, 14)) > 0);
        QCOMPARE(blacks(rig.image(), QRect(255, g.bottom + 2, 10, 4)), 0);

        rig.limits("-2", "-2", "1", "3");
        QCOMPARE(rig.dialogs.messages(), QStringList{"Invalid, Min < Max"});
        rig.limits("1e999", "1e9999", "1", "3"); // beyond a double: no axis to draw
        rig.limits("-12345.5", "99999", "1", "3");
        QCOMPARE(rig.dialogs.messages(), (QStringList{"Invalid, Min < Max", "Invalid, Min < Max"}));
        QCOMPARE(rig.state.PlotMin, -12345.5);
        QCOMPARE(rig.state.PlotMax, 99999.0);
    }

    void limits_data()
    {
        QTest::addColumn<QStringList>("entries"); // Min, Max, From, To
        QTest::addColumn<QString>("message");

        const QString value = "Invalid, 0 <= Value <= 2";
        const QString records = "Invalid, 0 <= Records <= 10";
        QTest::newRow("Min below lower") << QStringList{"-0.1", "2", "1", "10"} << value;
        QTest::newRow("Min = Max") << QStringList{"1", "1", "1", "10"} << value;
        QTest::newRow("Max above upper") << QStringList{"0", "2.5", "1", "10"} << value;
        QTest::newRow("From 0") << QStringList{"0", "2", "0", "10"} << records;
        QTest::newRow("From = To") << QStringList{"0", "2", "4", "4"} << records;
        QTest::newRow("To beyond the list") << QStringList{"0", "2", "1", "11"} << records;
        QTest::newRow("accepted") << QStringList{".5", "1.5", "3", "8"} << "";
    }

    void limits()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        PlotRig rig(repeated("1", 10));
        rig.plot->Toolbar1_ButtonClick("Limit");
        QVERIFY(rig.plot->PMessage->isVisible());
        rig.plot->Timer1->stop();
        rig.limits(entries[0], entries[1], entries[2], entries[3]);
        if (message.isEmpty()) {
            QVERIFY(rig.dialogs.asked.isEmpty());
            QCOMPARE(rig.state.PlotMin, 0.5);
            QCOMPARE(rig.state.PlotMax, 1.5);
            QCOMPARE(rig.state.PlotFrom, 3);
            QCOMPARE(rig.state.PlotTo, 8);
            QCOMPARE(rig.state.PlotSpan, 6);
            QVERIFY(!rig.plot->PMessage->isVisible());
            QVERIFY(rig.plot->Timer1->isActive()); // the records follow two seconds later
            QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
            // Records 3..8 over the whole width: value 1 in the middle of 0.5..1.5.
            const ChartGeometry& g = rig.plot->geometry();
            QVERIFY(isBlack(rig.image(), 61, qRound(g.bottom - g.height / 2.0)));
        } else {
            QCOMPARE(rig.dialogs.messages(), QStringList{message});
            QCOMPARE(rig.dialogs.asked.first().icon, Dialogs::Icon::Critical);
            QCOMPARE(rig.state.PlotMin, 0.0);
            QCOMPARE(rig.state.PlotMax, 2.0);
            QCOMPARE(rig.state.PlotFrom, 1);
            QCOMPARE(rig.state.PlotTo, 10);
            QVERIFY(!rig.plot->Timer1->isActive());
        }
    }

    void fractionalRecordsCountWhole()
    {
        PlotRig rig(repeated("1", 10));
        rig.limits("0", "2", "0.5", "9.7");
        QVERIFY(rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.state.PlotFrom, 1);
        QCOMPARE(rig.state.PlotTo, 9);
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
    }

    void drawsTwoSecondsAfterResize()
    {
        PlotRig rig(repeated("1", 10));
        QVERIFY(rig.plot->Timer1->isActive());
        QCOMPARE(rig.plot->Timer1->interval(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(blacks(rig.image(), QRect(60, 80, 200, 200)) > 0, 4000);
        QVERIFY(!rig.plot->Timer1->isActive());
        QCOMPARE(rig.plot->windowTitle(), QString("Plot File "));
    }

    void listGoneEndsDrawing_data()
    {
        QTest::addColumn<bool>("whileDrawing");
        QTest::newRow("pending") << false;
        QTest::newRow("while drawing") << true;
    }

    void listGoneEndsDrawing()
    {
        QFETCH(bool, whileDrawing);
        PlotRig rig(repeated("1", 2000));
        if (whileDrawing)
            QTimer::singleShot(0, rig.list, [&] { rig.list->close(); });
        else
            rig.list->close();
        QCOMPARE(rig.draw(0), DrawPlotEnd::ListGone);
        QVERIFY(rig.plot->isVisible());
        QCOMPARE(rig.plot->windowTitle(), QString("Plot File "));
        QTRY_VERIFY(rig.list.isNull());
        QCOMPARE(rig.draw(0), DrawPlotEnd::ListGone);
    }

    void plotClosedWhileDrawing()
    {
        PlotRig rig(repeated("1", 2000));
        QTimer::singleShot(0, rig.plot, [&] { rig.plot->close(); });
        QCOMPARE(rig.draw(0), DrawPlotEnd::WindowGone);
        QTRY_VERIFY(rig.plot.isNull());
        QVERIFY(!rig.state.PlotOpen);
    }

    void resizeWhileDrawingStartsAgain()
    {
        PlotRig rig(repeated("1", 2000));
        QTimer::singleShot(0, rig.plot, [&] { rig.plot->resize(500, 420); });
        QCOMPARE(rig.draw(0), DrawPlotEnd::Restarted);
        QVERIFY(rig.plot->Timer1->isActive());
        QCOMPARE(rig.draw(0), DrawPlotEnd::Drawn);
    }

    void printsPlot()
    {
        PlotRig rig(repeated("1.5", 50));
        QTemporaryDir dir;
        QCOMPARE(rig.draw(), DrawPlotEnd::Drawn);
        rig.dialogs.pdfPath = dir.filePath("plot.pdf");
        rig.plot->Toolbar1_ButtonClick("Limit");
        rig.plot->Toolbar1_ButtonClick("Print");
        QVERIFY(rig.plot->Toolbar1->isVisible());
        QVERIFY(!rig.plot->PMessage->isVisible());
        const QImage page = pdfPage(rig.dialogs.pdfPath);
        QVERIFY(!page.isNull());
        QVERIFY2(darkPixels(page.copy(0, 0, page.width(), page.height() * 2 / 3)) > 500,
                 qPrintable(QString::number(darkPixels(page))));
        QCOMPARE(darkPixels(page.copy(0, page.height() * 7 / 8, page.width(), page.height() / 8)), 0);
    }

    // The whole program: "Plot" of the file list opens the plot beside the panel; a second
    // "Plot" replaces it; closing it clears PlotOpen.
    void programPlotsFileList()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        const QString file = rig.path("rec.pwq");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("No.s\tDate Time\tV\t\r\n1\t2011/01/10 14:30:05\t-500\t\r\n2\t2011/01/10 14:30:07\t500\t\r\n");
        }
        rig.dialogs.fileAnswers.enqueue(file);
        rig.panel().CmdOpen_Click();
        QPointer<FileList> list = rig.program->fileList();
        QVERIFY(list);
        list->Toolbar1_ButtonClick("Plot");
        QPointer<ListPlot> first = rig.program->listPlot();
        QVERIFY(first && first->isVisible());
        QCOMPARE(rig.state.PlotLower, -1000.0); // a DC file
        QCOMPARE(first->list(), list.data());

        list->Toolbar1_ButtonClick("Plot");
        QTRY_VERIFY(first.isNull());
        QPointer<ListPlot> second = rig.program->listPlot();
        QVERIFY(second && second->isVisible());
        QVERIFY(rig.state.PlotOpen);
        QTRY_VERIFY_WITH_TIMEOUT(blacks(second->surface().image(), QRect(60, 80, 270, 200)) > 0, 4000);

        second->close();
        QVERIFY(!rig.state.PlotOpen);
    }
};

QTEST_MAIN(TestListPlot)
#include "tst_listplot.moc"
