// The reading decoder: display texts, units and flags from the meter's bytes.
#include "meter/leadingnumber.h"
#include "meter/reading.h"

#include <QLocale>
#include <QtTest>

#include <clocale>

namespace {

// A reading as left by an earlier voltage frame, so that rows can show units that stay.
Reading PreviousReading()
{
    Reading r;
    r.Unit1 = "V";
    r.Unit2 = "Hz";
    return r;
}

// Splits the packed value word into frame bytes 2 to 5, most significant first, so 0x12340060 is
// passed as 0x12, 0x34, 0x00, 0x60 and each row reads like the frame's hex.
Reading Decode(std::uint8_t function, std::uint8_t status, std::uint8_t scale, quint32 values)
{
    // Starting from the earlier reading lets rows whose function byte sets no unit show that V and
    // Hz stay as they were.
    Reading r = PreviousReading();
    // The decoders run in frame order. DecodeValue gets only the four value bytes, so the sign and
    // scale it applies must come from the status and scale already stored in r.
    DecodeFunction(r, function);
    DecodeStatus(r, status);
    DecodeScale(r, scale);
    DecodeValue(r, values >> 24, (values >> 16) & 0xFF, (values >> 8) & 0xFF, values & 0xFF);
    return r;
}

} // namespace

// Each decoding row goes through Decode. The flag, live-frame, bar and locale tests call the
// decoders directly or through DecodeLiveFrame.
class TestDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodesReadings_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("scale");
        QTest::addColumn<quint32>("values"); // bytes 2, 3, 4, 5 of the frame
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("unit1");
        QTest::addColumn<QString>("unit2");

        // function status scale values: first value, second value, units
        QTest::newRow("current 12.34, 6.0 Hz") << 0x20 << 0x00 << 0x06 << 0x12340060u << "12.34" << "6.0" << "A" << "Hz";
        // Function 0x40 is the volt bit, so the V/Hz units remain. Bytes 00 05 lose their leading
        // zeros to give "5", and 00 50 gives "50".
        QTest::newRow("5") << 0x40 << 0x00 << 0x00 << 0x00050050u << "5" << "50" << "V" << "Hz";
        QTest::newRow("negative -5") << 0x40 << 0x40 << 0x00 << 0x00050050u << "-5" << "50" << "V" << "Hz";
        // Bytes 01 28 show as "128", while an all-zero second value keeps its four-digit text
        // "0000".
        QTest::newRow("leading zeros go") << 0x20 << 0x00 << 0x00 << 0x01280000u << "128" << "0000" << "A" << "Hz";
        // An all-zero first value shrinks to "0", unlike the second value, which stays "0000".
        QTest::newRow("zero plain") << 0x20 << 0x00 << 0x00 << 0x00000000u << "0" << "0000" << "A" << "Hz";
        // Status 0x40 sets the negative flag, yet a zero shows no minus sign: "0.0", not "-0.0".
        QTest::newRow("zero 1 decimal") << 0x20 << 0x40 << 0x01 << 0x00000000u << "0.0" << "0000" << "A" << "Hz";
        QTest::newRow("1.28") << 0x20 << 0x00 << 0x02 << 0x01280000u << "1.28" << "0000" << "A" << "Hz";
        QTest::newRow("0.005") << 0x20 << 0x00 << 0x03 << 0x00050000u << "0.005" << "0000" << "A" << "Hz";
        // A nonzero value keeps the sign: 0001 with one decimal gives "-0.1".
        QTest::newRow("-0.1 one decimal") << 0x20 << 0x40 << 0x01 << 0x00010000u << "-0.1" << "0000" << "A" << "Hz";
        // Bytes E0 DE in the first value give "OL" in place of digits.
        QTest::newRow("OL") << 0x20 << 0x00 << 0x00 << 0xE0DE0000u << "OL" << "0000" << "A" << "Hz";
        QTest::newRow("-OL") << 0x20 << 0x40 << 0x00 << 0xE0DE0000u << "-OL" << "0000" << "A" << "Hz";
        QTest::newRow("OL ignores scale") << 0x20 << 0x00 << 0x03 << 0xE0DE0000u << "OL" << "0000" << "A" << "Hz";
        // Digits stop at the first nibble that is not 0 to 9, so 12A4 gives "12".
        QTest::newRow("letter ends digits") << 0x20 << 0x00 << 0x00 << 0x12A40000u << "12" << "0000" << "A" << "Hz";
        QTest::newRow("letter ends digits, scaled") << 0x20 << 0x00 << 0x02 << 0x12A40000u << "0.12" << "0000" << "A" << "Hz";
        // When the first nibble is a letter, no digits are read and the value is zero, shown with
        // the scale's one decimal and without the sign.
        QTest::newRow("letter first") << 0x20 << 0x40 << 0x01 << 0xA1230000u << "0.0" << "0000" << "A" << "Hz";
        // The E nibble makes 1E05 read as 1 × 10^5. Scale 0x02 then multiplies by 0.01, which
        // gives 1000 with two decimals.
        QTest::newRow("E digits are an exponent") << 0x20 << 0x00 << 0x02 << 0x1E050000u << "1000.00" << "0000" << "A" << "Hz";
        // An E nibble in the second value blanks it completely.
        QTest::newRow("second value with E is blank") << 0x20 << 0x00 << 0x00 << 0x12340E00u << "1234" << "" << "A" << "Hz";
        // Scale bit 4 is the second value's negative flag, so a blank second value still shows
        // "-".
        QTest::newRow("blank second value negative") << 0x20 << 0x00 << 0x10 << 0x12340E00u << "1234" << "-" << "A" << "Hz";
        // Scale 0x0C would give the second value three decimals, but an all-zero second value
        // keeps "0000".
        QTest::newRow("second zero keeps its text") << 0x20 << 0x00 << 0x0C << 0x12340000u << "1234" << "0000" << "A" << "Hz";
        QTest::newRow("second zero negative") << 0x20 << 0x00 << 0x1C << 0x12340000u << "1234" << "-0000" << "A" << "Hz";
        // Function 0x30 with power kind 0 gives KW/PF. 0987 at three decimals, with scale bit 4
        // set, gives "-0.987".
        QTest::newRow("second value scaled, negative") << 0x30 << 0x00 << 0x1C << 0x12340987u << "1234" << "-0.987" << "KW" << "PF";
        // Any letter other than E leaves the second value's text as it came, here "0A00".
        QTest::newRow("second letter not E") << 0x20 << 0x00 << 0x04 << 0x12340A00u << "1234" << "0A00" << "A" << "Hz";
        // Units: the first matching function bit wins; power overrides by its kind.
        QTest::newRow("diode") << 0x01 << 0x00 << 0x03 << 0x04560000u << "0.456" << "0000" << "Diode(V)" << "";
        // The ohm bit gives KOhm and clears the second unit.
        QTest::newRow("ohm") << 0x02 << 0x00 << 0x00 << 0x04560000u << "456" << "0000" << "KOhm" << "";
        // 0x21 holds both the diode and current bits, and the diode bit is tested first.
        QTest::newRow("diode before current") << 0x21 << 0x00 << 0x00 << 0x00000000u << "0" << "0000" << "Diode(V)" << "";
        // 0x60 holds current and volt, and current wins.
        QTest::newRow("current before volt") << 0x60 << 0x00 << 0x00 << 0x00000000u << "0" << "0000" << "A" << "Hz";
        QTest::newRow("power kind 0") << 0x30 << 0x00 << 0x00 << 0x00000000u << "0" << "0000" << "KW" << "PF";
        // The power kind comes from the low bits of the status byte. Kind 1 gives A/V in place of
        // KW/PF.
        QTest::newRow("power kind 1") << 0x30 << 0x01 << 0x00 << 0x00000000u << "0" << "0000" << "A" << "V";
        QTest::newRow("power kind 2") << 0x30 << 0x02 << 0x00 << 0x00000000u << "0" << "0000" << "KVA" << "PF";
        // Kind 3 sets nothing for power, so the current bit's A/Hz stays.
        QTest::newRow("power kind 3 keeps current") << 0x30 << 0x03 << 0x00 << 0x00000000u << "0" << "0000" << "A" << "Hz";
        // Status 0x02 would be power kind 2, but without function bit 4 the ohm units hold.
        QTest::newRow("kind ignored without power") << 0x02 << 0x02 << 0x00 << 0x00000000u << "0" << "0000" << "KOhm" << "";
        // With no unit bit at all, the V/Hz left by PreviousReading remain.
        QTest::newRow("no unit bit keeps units") << 0x00 << 0x00 << 0x00 << 0x00000000u << "0" << "0000" << "V" << "Hz";
        // The power bit alone with kind 3 changes nothing, so V/Hz remain.
        QTest::newRow("power alone kind 3 keeps units") << 0x10 << 0x03 << 0x00 << 0x00000000u << "0" << "0000" << "V" << "Hz";
    }

    void decodesReadings()
    {
        QFETCH(int, function);
        QFETCH(int, status);
        QFETCH(int, scale);
        QFETCH(quint32, values);
        // The int columns narrow to uint8_t here. All data values fit in a byte.
        const Reading r = Decode(function, status, scale, values);
        QTEST(r.Value1, "value1");
        QTEST(r.Value2, "value2");
        QTEST(r.Unit1, "unit1");
        QTEST(r.Unit2, "unit2");
    }

    // Each single-bit byte goes through all three decoders. Each list holds, at index i, the flag
    // that bit i should set, and false where no flag belongs to that bit.
    void flagsFollowTheirBits()
    {
        for (int bit = 0; bit < 8; ++bit) {
            Reading r;
            DecodeFunction(r, 1 << bit);
            DecodeStatus(r, 1 << bit);
            DecodeScale(r, 1 << bit);
            // Function bits 2, 3 and 7 set no flag, so their places are fixed false.
            const QList<bool> function{r.Diode, r.Ohm, false, false, r.Power, r.Amp, r.Volt, false};
            const QList<bool> status{false, false, r.Hold, r.Min, r.Max, r.Record, r.Negative, r.LowBattery};
            const QList<bool> scale{false, false, false, false, r.Negative2, r.PPlus, r.PMinus, r.Lead};
            for (int i = 0; i < 8; ++i) {
                const bool expected = i == bit;
                // Each flag must be set by its own bit only and left clear by every other bit.
                QVERIFY2(function[i] == (expected && i != 2 && i != 3 && i != 7), qPrintable(QString("function bit %1").arg(bit)));
                // Status bits 0 and 1 set no flag here.
                QVERIFY2(status[i] == (expected && i >= 2), qPrintable(QString("status bit %1").arg(bit)));
                // Scale bits 0 to 3 set no flag; the scale factors below come from those bits.
                QVERIFY2(scale[i] == (expected && i >= 4), qPrintable(QString("scale bit %1").arg(bit)));
            }
        }
        // The scale codes give single-precision factors.
        Reading r;
        // 0b1110 gives 0.01 for the first value and 0.001 for the second.
        DecodeScale(r, 0b1110);
        QCOMPARE(r.Scale1, 0.01f);
        QCOMPARE(r.Scale2, 0.001f);
        // The same reading is decoded again, and both factors are replaced: 0b0100 gives 1.0 and
        // 0.1.
        DecodeScale(r, 0b0100);
        QCOMPARE(r.Scale1, 1.0f);
        QCOMPARE(r.Scale2, 0.1f);
    }

    // A live frame is 9 bytes: 0x02, function, four value bytes, status, scale, 0x03. The good
    // frame holds the same bytes as the first decoding row.
    void liveFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << QByteArray::fromHex("022012340060000603") << true;
        // Both a byte too few and a byte too many are rejected, so the length must be exactly 9.
        QTest::newRow("8 bytes") << QByteArray::fromHex("0220123400600006") << false;
        QTest::newRow("10 bytes") << QByteArray::fromHex("02201234006000060303") << false;
        QTest::newRow("bad start") << QByteArray::fromHex("032012340060000603") << false;
        QTest::newRow("bad end") << QByteArray::fromHex("022012340060000602") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void liveFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(IsLiveFrame(bytes), valid);
        Reading r = PreviousReading();
        // A rejected frame leaves the reading untouched: the values stay empty and the unit stays
        // V from PreviousReading.
        DecodeLiveFrame(r, bytes);
        QCOMPARE(r.Value1, valid ? QString("12.34") : QString());
        QCOMPARE(r.Value2, valid ? QString("6.0") : QString());
        QCOMPARE(r.Unit1, valid ? QString("A") : QString("V"));
    }

    // The bar level comes from the first value byte read as two digits from 0 to 99. OL maps to
    // 100 and -OL maps to 0.
    void barLevel_data()
    {
        QTest::addColumn<int>("b2");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("level");
        QTest::newRow("45") << 0x45 << 0x00 << 45;
        QTest::newRow("05") << 0x05 << 0x00 << 5;
        QTest::newRow("99") << 0x99 << 0x00 << 99;
        QTest::newRow("sign ignored") << 0x12 << 0x40 << 12;
        QTest::newRow("letter first") << 0xA5 << 0x00 << 0;
        // A letter in the second digit leaves the first digit alone, so 4A gives 4.
        QTest::newRow("letter second") << 0x4A << 0x00 << 4;
        QTest::newRow("OL") << 0xE0 << 0x00 << 100;
        QTest::newRow("-OL") << 0xE0 << 0x40 << 0;
    }

    void barLevel()
    {
        QFETCH(int, b2);
        QFETCH(int, status);
        // The 0xDE in value byte 3 means only b2 = E0 completes the OL pattern.
        const Reading r = Decode(0x20, status, 0x02, quint32(b2) << 24 | 0xDE0000u);
        QTEST(BarLevel(r, b2), "level");
    }

    // Every value of every byte decodes to a number text of bounded length (9E99 is the longest).
    void anyBytesDecode()
    {
        // Every byte value serves as function, status and scale together and fills both high value
        // bytes, with every low byte: 65536 combinations.
        for (int b = 0; b < 256; ++b) {
            Reading r;
            DecodeFunction(r, b);
            DecodeStatus(r, b);
            DecodeScale(r, b);
            for (int lo = 0; lo < 256; ++lo) {
                DecodeValue(r, b, lo, b, lo);
                const int level = BarLevel(r, b);
                QVERIFY(level >= 0 && level <= 100);
                // The first value is never blank and stays within 110 characters. The second value
                // may be blank.
                QVERIFY(!r.Value1.isEmpty() && r.Value1.size() <= 110);
                QVERIFY(r.Value2.size() <= 110);
                if (r.Value1 != "OL" && r.Value1 != "-OL") {
                    double number = 0;
                    const QByteArray text = r.Value1.toLatin1();
                    // ReadLeadingNumber must consume the whole text, so every shown first value
                    // other than OL parses as a number.
                    QCOMPARE(ReadLeadingNumber(text.toStdString(), number), std::size_t(text.size()));
                }
            }
        }
    }

    // Display texts keep the "." under a locale that writes decimal commas.
    void numbersIgnoreTheLocale()
    {
        // The Qt default locale is saved so it can be put back.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char* cLocale = setlocale(LC_ALL, "de_DE.UTF-8");
        // A missing de_DE.UTF-8 does not fail the test. Only the Qt side is German then.
        if (!cLocale)
            qInfo("de_DE.UTF-8 is not installed; only the Qt default locale is German");
        // The decoding runs while German is set. Both locales are reset before the checks, because
        // a failing QCOMPARE returns at once and would otherwise leave them changed.
        const Reading r = Decode(0x20, 0x40, 0x06, 0x12340500u);
        // The C locale is reset to "C", not to what it was before.
        setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
        QCOMPARE(r.Value1, QString("-12.34"));
        // 0500 at one decimal gives 50.0, and the first value carries the status minus sign.
        QCOMPARE(r.Value2, QString("50.0"));
    }

    // ReadLeadingNumber returns how many characters it consumed and writes the number read.
    void leadingNumbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("used");
        QTest::addColumn<double>("value");
        QTest::newRow("digits") << QByteArray("0128") << 4 << 128.0;
        QTest::newRow("minus") << QByteArray("-0005") << 5 << -5.0;
        QTest::newRow("plus, fraction") << QByteArray("+2.5x") << 4 << 2.5;
        QTest::newRow("exponent") << QByteArray("1E23") << 4 << 1e23;
        // A trailing E without exponent digits is not consumed, so only "12" counts.
        QTest::newRow("E without digits") << QByteArray("12E") << 2 << 12.0;
        QTest::newRow("E then letter") << QByteArray("12EA") << 2 << 12.0;
        QTest::newRow("letter first") << QByteArray("A12") << 0 << 0.0;
        QTest::newRow("lone sign") << QByteArray("-") << 0 << 0.0;
        QTest::newRow("lone point") << QByteArray(".") << 0 << 0.0;
        QTest::newRow("point fraction") << QByteArray(".5") << 2 << 0.5;
        // Unlike strtod, leading blanks are not skipped.
        QTest::newRow("no blanks skipped") << QByteArray(" 5") << 0 << 0.0;
        // Overflow still consumes all 6 characters and yields -infinity.
        QTest::newRow("overflow") << QByteArray("-1e999") << 6 << -qInf();
        QTest::newRow("underflow") << QByteArray("1e-999") << 6 << 0.0;
        // "0." plus 400 zeros plus "1" is 403 characters, all consumed, and the value underflows
        // to 0.
        QTest::newRow("long fraction underflow") << QByteArray("0." + QByteArray(400, '0') + "1") << 403 << 0.0;
        QTest::newRow("long integer overflow") << QByteArray(400, '9') << 400 << qInf();
        // The word inf is not accepted as a number.
        QTest::newRow("no inf word") << QByteArray("inf") << 0 << 0.0;
    }

    void leadingNumbers()
    {
        QFETCH(QByteArray, text);
        // The value starts at -1 so that rows consuming nothing show the value is still set to 0.
        double value = -1;
        QTEST(int(ReadLeadingNumber(text.toStdString(), value)), "used");
        QTEST(value, "value");
    }
};

QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
