// The meter's reading as the program shows and stores it, and the four decode operations
// that turn the raw bytes of a live frame (or of a logger record) into it.
//
// Live frame (9 bytes, answer to the poll byte " "):
//   0x02, function, value1 hi, value1 lo, value2 hi, value2 lo, status, scale, 0x03
// The value bytes are BCD as a rule; nibbles A..F appear for special displays (E0DE = overload).
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

struct Reading {
    QString Value1; // main display text: 12.34, -0.05, 128, "OL" or "-OL"
    QString Value2; // second display text (frequency, voltage or power factor); may be empty
    QString Unit1;  // "A", "V", "KW", "KVA", "KOhm", "Diode(V)"
    QString Unit2;  // "Hz", "V", "PF" or empty

    // Function byte bits 0, 1, 4, 5, 6.
    bool Diode = false, Ohm = false, Power = false, Amp = false, Volt = false;
    // Status byte bits 2..7.
    bool Hold = false, Min = false, Max = false, Record = false, Negative = false, LowBattery = false;
    // Scale byte bits 4..7.
    bool Negative2 = false, PPlus = false, PMinus = false, Lead = false;

    float Scale1 = 0.0f; // 1, 0.1, 0.01 or 0.001
    float Scale2 = 0.0f;
};

void DecodeFunction(Reading& r, std::uint8_t function);
void DecodeStatus(Reading& r, std::uint8_t status);
void DecodeScale(Reading& r, std::uint8_t scale);
void DecodeValue(Reading& r, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5);

// A live frame is exactly 9 bytes with 0x02 first and 0x03 last.
constexpr int LiveFrameSize = 9;
bool IsLiveFrame(QByteArrayView bytes);

// Decodes a valid live frame in the meter's order: function, status, scale, value.
void DecodeLiveFrame(Reading& r, QByteArrayView frame);

// The bar gauge level 0..100 for a decoded reading whose first value byte is b2:
// 100 for "OL", 0 for "-OL", else the first two display digits read as a decimal number.
int BarLevel(const Reading& r, std::uint8_t b2);
