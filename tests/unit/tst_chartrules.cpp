// The arithmetic of the graphs: plot areas, point heights, axis labels, record and sweep marks.
#include "graphs/chartrules.h"

#include <QLocale>
#include <QtTest>

#include <clocale>

// Each slot checks one group of chart rules against fixed rows. initTestCase runs before every
// other slot and leaves a German locale in force for all of them, so any label that picked up the
// locale's decimal comma would fail.
class TestChartRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Labels keep their "." under a decimal-comma locale.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        // The C library locale and Qt's default locale are both switched, so formatting that goes
        // through either of them is exercised.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // In every row, bottom is the client height less 27 and height is the client height less 100.
    // Width is cut toward zero to a multiple of 30: a graph 404 wide gives 300, and one 20 wide
    // gives -30 rather than a small remainder.
    void geometry_data()
    {
        QTest::addColumn<bool>("plot");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("drawable");

        QTest::newRow("graph initial") << false << QSize(349, 313) << 286 << 213 << 270 << true;
        QTest::newRow("graph width rounds down") << false << QSize(404, 400) << 373 << 300 << 300 << true;
        QTest::newRow("plot initial") << true << QSize(392, 313) << 286 << 213 << 330 << true;
        QTest::newRow("plot at least size") << true << QSize(357, 391) << 364 << 291 << 270 << true;
        QTest::newRow("graph narrower than margins") << false << QSize(80, 313) << 286 << 213 << 0 << false;
        QTest::newRow("graph far narrower") << false << QSize(20, 313) << 286 << 213 << -30 << false;
        QTest::newRow("graph lower than margins") << false << QSize(349, 60) << 33 << -40 << 270 << false;
        // A zero client still yields negative plot sizes. drawable() is false in each row where
        // width or height is not above zero, as the rows with width 0 and height -40 show.
        QTest::newRow("empty client") << true << QSize(0, 0) << -27 << -100 << -60 << false;
    }

    void geometry()
    {
        QFETCH(bool, plot);
        QFETCH(QSize, client);
        // Plot and graph both return ChartGeometry, so one set of columns serves both, and left is
        // 60 for each.
        const ChartGeometry g = plot ? PlotGeometry(client) : GraphGeometry(client);
        QCOMPARE(g.left, 60);
        QTEST(g.bottom, "bottom");
        QTEST(g.height, "height");
        QTEST(g.width, "width");
        QTEST(g.drawable(), "drawable");
    }

    // Heights are for a 200-pixel plot. In range the value maps linearly: 250 of 0..1000 gives
    // 250/1000*200 = 50. Anything past max rises to 205 and anything under min drops to -3, just
    // outside the drawing area.
    void graphPointHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("height");

        QTest::newRow("in range") << "250.0" << 0.0 << 1000.0 << 50.0;
        QTest::newRow("leading blanks") << "   500" << 0.0 << 1000.0 << 100.0;
        QTest::newRow("at max") << "1000" << 0.0 << 1000.0 << 200.0;
        QTest::newRow("at min") << "0" << 0.0 << 1000.0 << 0.0;
        QTest::newRow("above max") << "1000.1" << 0.0 << 1000.0 << 205.0;
        QTest::newRow("below min") << "-12.5" << 0.0 << 1000.0 << -3.0;
        // The value arrives as text, so overload marks count as off the scale: OL and 0.L go above
        // and -OL goes below, whatever the range.
        QTest::newRow("OL above") << " OL" << 0.0 << 1000.0 << 205.0;
        QTest::newRow("-OL below") << "-OL" << 0.0 << 1000.0 << -3.0;
        QTest::newRow("L without minus above") << "0.L" << -1000.0 << 1000.0 << 205.0;
        // Text that does not parse counts as 0, which sits half way up -1000..1000 and so lands at
        // 100.
        QTest::newRow("not a number is 0") << "abc" << -1000.0 << 1000.0 << 100.0;
        QTest::newRow("negative range") << "-500" << -1000.0 << 0.0 << 100.0;
        // When max is not above min there is no scale, so every value, even OL, is drawn on the
        // bottom line at 0.
        QTest::newRow("empty range: bottom line") << "5" << 0.0 << 0.0 << 0.0;
        QTest::newRow("empty range, OL: bottom line") << "OL" << 0.0 << 0.0 << 0.0;
        QTest::newRow("reversed range: bottom line") << "5" << 10.0 << 0.0 << 0.0;
    }

    void graphPointHeight()
    {
        QFETCH(QString, text);
        QFETCH(double, min);
        QFETCH(double, max);
        QTEST(GraphPointHeight(text, min, max, 200), "height");
    }

    // The numeric form keeps the same clamp to 205 and -3 and the same bottom line for an empty
    // range; 1 of 0..2 is half of 200.
    void plotPointHeight_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("height");

        QTest::newRow("middle") << 1.0 << 0.0 << 2.0 << 100.0;
        QTest::newRow("above") << 2.5 << 0.0 << 2.0 << 205.0;
        QTest::newRow("below") << -0.1 << 0.0 << 2.0 << -3.0;
        QTest::newRow("empty range") << 1.0 << 1.0 << 1.0 << 0.0;
    }

    void plotPointHeight()
    {
        QFETCH(double, v);
        QFETCH(double, min);
        QFETCH(double, max);
        QTEST(PlotPointHeight(v, min, max, 200), "height");
    }

    // Nine labels split the range into eight equal steps, so 0..1000 steps by 125. Plot labels
    // drop the leading zero of fractions and give each value that is not negative a leading blank
    // in place of a minus. Graph labels always show one decimal and keep the leading zero.
    void axisLabels_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QStringList>("plotLabels");
        QTest::addColumn<QStringList>("graphLabels");

        QTest::newRow("0..1000") << 0.0 << 1000.0
                                 << QStringList{" 0.0",   " 125.0", " 250.0", " 375.0", " 500.0",
                                                " 625.0", " 750.0", " 875.0", " 1000.0"}
                                 << QStringList{"0.0",   "125.0", "250.0", "375.0", "500.0",
                                                "625.0", "750.0", "875.0", "1000.0"};
        QTest::newRow("0..2") << 0.0 << 2.0
                              << QStringList{" 0.0", " .25", " .5", " .75", " 1.0", " 1.25", " 1.5", " 1.75", " 2.0"}
                              << QStringList{"0.0", "0.3", "0.5", "0.8", "1.0", "1.3", "1.5", "1.8", "2.0"};
        QTest::newRow("-1000..1000") << -1000.0 << 1000.0
                                     << QStringList{"-1000.0", "-750.0", "-500.0", "-250.0", " 0.0",
                                                    " 250.0",  " 500.0", " 750.0",  " 1000.0"}
                                     << QStringList{"-1000.0", "-750.0", "-500.0", "-250.0", "0.0",
                                                    "250.0",   "500.0",  "750.0",  "1000.0"};
        // The plot keeps all the step's decimals, as in -.875, while the graph rounds to one
        // place, -0.9.
        QTest::newRow("-1..0") << -1.0 << 0.0
                               << QStringList{"-1.0", "-.875", "-.75", "-.625", "-.5", "-.375", "-.25", "-.125",
                                              " 0.0"}
                               << QStringList{"-1.0", "-0.9", "-0.8", "-0.6", "-0.5", "-0.4", "-0.3", "-0.1", "0.0"};
        // The middle value comes out of the arithmetic as 2.22e-16, -1.11e-16 or -1.1e-16.
        QTest::newRow("-1.2..2") << -1.2 << 2.0
                                 << QStringList{"-1.2", "-.8", "-.4", " 0.0", " .4", " .8", " 1.2", " 1.6", " 2.0"}
                                 << QStringList{"-1.2", "-0.8", "-0.4", "0.0", "0.4", "0.8", "1.2", "1.6", "2.0"};
        // Here too -0.9 + 3 * 0.3 comes out near zero but not exactly zero, and it must still read
        // as 0.0.
        QTest::newRow("-0.9..1.5") << -0.9 << 1.5
                                   << QStringList{"-.9", "-.6", "-.3", " 0.0", " .3", " .6", " .9", " 1.2", " 1.5"}
                                   << QStringList{"-0.9", "-0.6", "-0.3", "0.0", "0.3", "0.6", "0.9", "1.2", "1.5"};
        QTest::newRow("-0.9..0.3") << -0.9 << 0.3
                                   << QStringList{"-.9", "-.75", "-.6", "-.45", "-.3", "-.15", " 0.0", " .15", " .3"}
                                   << QStringList{"-0.9", "-0.8", "-0.6", "-0.5", "-0.3", "-0.2", "0.0", "0.2", "0.3"};
        // Small values in plain decimals, never as 1.25e-05.
        QTest::newRow("0..0.0001") << 0.0 << 0.0001
                                   << QStringList{" 0.0",      " .0000125", " .000025", " .0000375", " .00005",
                                                  " .0000625", " .000075",  " .0000875", " .0001"}
                                   << QStringList{"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"};
        // Half-way values of the decimals typed round the same way up: 1.65 is 1.7 although its
        // binary neighbour is 1.6499999999999999.
        QTest::newRow("0..3.3") << 0.0 << 3.3
                                << QStringList{" 0.0",    " .4125", " .825",   " 1.2375", " 1.65",
                                               " 2.0625", " 2.475", " 2.8875", " 3.3"}
                                << QStringList{"0.0", "0.4", "0.8", "1.2", "1.7", "2.1", "2.5", "2.9", "3.3"};
        // Large values are written out in full digits followed by ".0", not in exponent form.
        QTest::newRow("large values") << 0.0 << 8e20
                                      << QStringList{" 0.0", " 100000000000000000000.0", " 200000000000000000000.0",
                                                     " 300000000000000000000.0", " 400000000000000000000.0",
                                                     " 500000000000000000000.0", " 600000000000000000000.0",
                                                     " 700000000000000000000.0", " 800000000000000000000.0"}
                                      << QStringList{"0.0", "100000000000000000000.0", "200000000000000000000.0",
                                                     "300000000000000000000.0", "400000000000000000000.0",
                                                     "500000000000000000000.0", "600000000000000000000.0",
                                                     "700000000000000000000.0", "800000000000000000000.0"};
    }

    // Each row goes through both label functions, so one range covers both styles.
    void axisLabels()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QTEST(PlotAxisLabels(min, max), "plotLabels");
        QTEST(GraphAxisLabels(min, max), "graphLabels");
    }

    // PlainNumber writes whole values without a decimal point, shows negative zero as "0" and
    // writes 864000 in full.
    void plainNumbers()
    {
        QCOMPARE(PlainNumber(-1000), QStringLiteral("-1000"));
        QCOMPARE(PlainNumber(1000), QStringLiteral("1000"));
        QCOMPARE(PlainNumber(0.5), QStringLiteral("0.5"));
        QCOMPARE(PlainNumber(-0.0), QStringLiteral("0"));
        QCOMPARE(PlainNumber(864000), QStringLiteral("864000"));
    }

    // A mark depends on the position k, from 1 to span, and on span itself. With few records every
    // one is numbered; as span grows, only some positions get a number and others get a short tick
    // or nothing.
    void recordMarks_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<QString>("marks"); // one letter per record: N numbered, s short, - none

        // For 10 records, positions 1 and 2 and every even position after them are numbered, and
        // the odd ones from 3 on are short.
        QTest::newRow("10 records") << qint64(10) << "NNsNsNsNsN";
        QTest::newRow("2 records") << qint64(2) << "NN";
        QTest::newRow("5 records") << qint64(5) << "NNNNN";
        // numbered at 1, 4, 8, 12, 16 and 20; short at 2, 6, 10, 14 and 18
        QTest::newRow("20 records") << qint64(20) << "Ns-N-s-N-s-N-s-N-s-N";
    }

    void recordMarks()
    {
        QFETCH(qint64, span);
        QFETCH(QString, marks);
        QString got;
        // Positions start at 1, not 0, the same as the record numbers they mark.
        for (qint64 k = 1; k <= span; ++k) {
            const RecordMark m = PlotRecordMark(k, span);
            got += m == RecordMark::Numbered ? u'N' : m == RecordMark::Short ? u's' : u'-';
        }
        QCOMPARE(got, marks);
    }

    // Each loop starts one step before zero, so the first call returns offset 0. It stops when the
    // following call would wrap back to 0, and it counts each offset handed out.
    void sweep()
    {
        // Step 1 over a width of 270: offsets 0..271 are 272 points, then the sweep starts again.
        double offset = -1;
        int points = 0;
        do {
            offset = NextSweepOffset(offset, 1, 270);
            ++points;
        } while (NextSweepOffset(offset, 1, 270) != 0);
        QCOMPARE(points, 272);
        QCOMPARE(offset, 271.0);
        // After the last offset the next call wraps to exactly 0.0; the loops depend on that value
        // to end.
        QCOMPARE(NextSweepOffset(offset, 1, 270), 0.0);
        // A step that does not divide the width: 27 points of 10 pixels fit below 272.
        offset = -10;
        points = 0;
        do {
            offset = NextSweepOffset(offset, 10, 270);
            ++points;
        } while (NextSweepOffset(offset, 10, 270) != 0);
        QCOMPARE(points, 28);
    }

    // The width is 270, so the half mark sits at 135 and the quarters at 67.5 and 202.5. A point
    // carries a mark when the mark lies from its offset up to, but not including, offset + step.
    // So 130 with step 10 holds 135, while 125 with step 10 ends on 135 and leaves the mark to the
    // next point.
    void sweepMarks_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("mark");

        QTest::newRow("start") << 0.0 << 1.0 << int(SweepMark::Time);
        QTest::newRow("half") << 135.0 << 1.0 << int(SweepMark::Time);
        QTest::newRow("half inside step") << 130.0 << 10.0 << int(SweepMark::Time);
        QTest::newRow("half at step end: next point") << 125.0 << 10.0 << int(SweepMark::None);
        QTest::newRow("quarter") << 67.5 << 2.5 << int(SweepMark::Quarter);
        QTest::newRow("quarter inside step") << 67.0 << 1.0 << int(SweepMark::Quarter);
        QTest::newRow("three quarters inside step") << 202.0 << 1.0 << int(SweepMark::Quarter);
        QTest::newRow("plain") << 10.0 << 1.0 << int(SweepMark::None);
        // The last offset, 271, lies past the width and carries no mark.
        QTest::newRow("end") << 271.0 << 1.0 << int(SweepMark::None);
    }

    void sweepMarks()
    {
        QFETCH(double, offset);
        QFETCH(double, step);
        // The enum is compared as int because the data column holds int.
        QTEST(int(GraphSweepMark(offset, step, 270)), "mark");
    }

    // Digits and backspace are accepted for both entry kinds, and minus and point only for values.
    // Letters including E, plus, comma, blank, tab and a control character are refused by both, so
    // exponent and decimal-comma input cannot be typed.
    void entryKeys()
    {
        for (QChar c : QStringLiteral("0123456789\b"))
            QVERIFY(EntryKeyAccepted(c, EntryKind::Value) && EntryKeyAccepted(c, EntryKind::Count));
        for (QChar c : QStringLiteral("-."))
            QVERIFY(EntryKeyAccepted(c, EntryKind::Value) && !EntryKeyAccepted(c, EntryKind::Count));
        for (QChar c : QStringLiteral("aE+, \t\x16"))
            QVERIFY(!EntryKeyAccepted(c, EntryKind::Value) && !EntryKeyAccepted(c, EntryKind::Count));
    }
};

// QTEST_APPLESS_MAIN creates no application object, so these rules are run without one.
QTEST_APPLESS_MAIN(TestChartRules)
#include "tst_chartrules.moc"
