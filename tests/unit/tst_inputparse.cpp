// Answers of the input boxes: truncated or rounded, clamped to their range, or refused.
#include "recording/inputparse.h"

#include <QLocale>
#include <QtTest>

#include <clocale>

using Answer = std::optional<int>;
// std::optional<int> must be declared as a metatype before QTest can use it as a column type.
Q_DECLARE_METATYPE(Answer)

class TestInputParse : public QObject {
    Q_OBJECT

private slots:
    // Each answer goes through both parsers, which truncate or round the number before clamping it
    // to lo..hi. An empty Answer means refused.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::addColumn<Answer>("truncated");
        QTest::addColumn<Answer>("rounded");

        // ID code 0..255
        QTest::newRow("ID 300") << "300" << 0 << 255 << Answer(255) << Answer(255);
        QTest::newRow("ID -5") << "-5" << 0 << 255 << Answer(0) << Answer(0);
        // 17.9 truncates to 17 and rounds to 18.
        QTest::newRow("ID 17.9") << "17.9" << 0 << 255 << Answer(17) << Answer(18);
        QTest::newRow("ID -0.9") << "-0.9" << 0 << 255 << Answer(0) << Answer(0);
        // PC sampling 1..86400
        QTest::newRow("0") << "0" << 1 << 86400 << Answer(1) << Answer(1);
        QTest::newRow("-1") << "-1" << 1 << 86400 << Answer(1) << Answer(1);
        QTest::newRow("86401") << "86401" << 1 << 86400 << Answer(86400) << Answer(86400);
        QTest::newRow("2.5") << "2.5" << 1 << 86400 << Answer(2) << Answer(2);
        // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("3.5") << "3.5" << 1 << 86400 << Answer(3) << Answer(4);
        // Rounding happens before clamping: 0.5 rounds to 0, which then clamps to 1.
        QTest::newRow("0.5 rounds to 0, clamps") << "0.5" << 1 << 86400 << Answer(1) << Answer(1);
        // Surrounding blanks and a leading plus are accepted.
        QTest::newRow("blanks and plus") << "  +60 " << 1 << 86400 << Answer(60) << Answer(60);
        QTest::newRow("exponent clamps") << "1e9" << 1 << 86400 << Answer(86400) << Answer(86400);
        // An exponent beyond the double range still clamps to hi rather than being refused.
        QTest::newRow("beyond double") << "1e999" << 1 << 86400 << Answer(86400) << Answer(86400);
        QTest::newRow("tiny") << "1e-999" << 1 << 86400 << Answer(1) << Answer(1);
        // The truncating parser refuses any comma. The rounding one drops a single comma, so
        // "1,000" becomes 1000.
        QTest::newRow("first comma removed") << "1,000" << 1 << 86400 << Answer() << Answer(1000);
        QTest::newRow("second comma refused") << "1,000,000" << 1 << 86400 << Answer() << Answer();
        // meter sampling 3..255
        QTest::newRow("meter 2") << "2" << 3 << 255 << Answer(3) << Answer(3);
        QTest::newRow("meter 255.9") << "255.9" << 3 << 255 << Answer(255) << Answer(255);
        // not numbers
        QTest::newRow("abc") << "abc" << 0 << 255 << Answer() << Answer();
        QTest::newRow("empty") << "" << 0 << 255 << Answer() << Answer();
        QTest::newRow("blanks") << "   " << 0 << 255 << Answer() << Answer();
        QTest::newRow("trailing letters") << "12abc" << 0 << 255 << Answer() << Answer();
        // With its comma dropped, "2,5" rounds as 25.
        QTest::newRow("decimal comma only") << "2,5" << 1 << 86400 << Answer() << Answer(25);
        QTest::newRow("lone sign") << "-" << 0 << 255 << Answer() << Answer();
        QTest::newRow("inf word") << "inf" << 0 << 255 << Answer() << Answer();
        // Only ASCII digits count: Arabic-Indic digits are refused.
        QTest::newRow("non-Latin digits") << QString::fromUtf8("\u0661\u0662") << 0 << 255 << Answer() << Answer();
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(int, lo);
        QFETCH(int, hi);
        QTEST(TruncatedAnswer(answer, lo, hi), "truncated");
        QTEST(RoundedAnswer(answer, lo, hi), "rounded");
    }

    // Under a German locale "2.5" is still two and a half, not 25.
    void answersIgnoreTheLocale()
    {
        // The locales are restored before any QCOMPARE, because a failing check returns at once.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        if (!setlocale(LC_ALL, "de_DE.UTF-8"))
            qInfo("de_DE.UTF-8 is not installed; only the Qt default locale is German");
        const Answer truncated = TruncatedAnswer("2.5", 1, 86400);
        const Answer rounded = RoundedAnswer("3.5", 1, 86400);
        // The range message must also keep ASCII digits without grouping under German.
        const QString message = RangeMessage(1, "t", 86400);
        setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
        QCOMPARE(truncated, Answer(2));
        QCOMPARE(rounded, Answer(4));
        QCOMPARE(message, QString("Invalid, 1 <= t <= 86400, try again"));
    }
};

QTEST_GUILESS_MAIN(TestInputParse)
#include "tst_inputparse.moc"
