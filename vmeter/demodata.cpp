// The demo's readings and logger memories, built from numbers so they read like a real
// clamp on a real cable: a current that drifts a little, a frequency close to 50.0 Hz.
#include "vmeter/demodata.h"

#include <algorithm>
#include <cmath>

namespace vmeter {

namespace {

std::uint8_t bcdPair(int v)
{
    return std::uint8_t(((v / 10) << 4) | (v % 10));
}

void putValue(std::uint8_t out[2], int v)
{
    v = std::clamp(v, 0, 9999);
    out[0] = bcdPair(v / 100);
    out[1] = bcdPair(v % 100);
}

// Small deterministic wander, so every run of the demo looks the same.
int wander(int step, int amplitude)
{
    return int(std::lround(amplitude * std::sin(step * 0.37) * std::cos(step * 0.11)));
}

constexpr std::uint8_t kCurrent = 0x20;
constexpr std::uint8_t kVoltage = 0x40;
constexpr std::uint8_t kResistance = 0x02;
constexpr std::uint8_t kHold = 0x04;

} // namespace

LiveReading MakeReading(std::uint8_t function, int value1, int decimals1, int value2,
                        int decimals2, std::uint8_t status)
{
    LiveReading r;
    r.function = function;
    putValue(r.value1, value1);
    putValue(r.value2, value2);
    r.status = status;
    r.scale = std::uint8_t((decimals1 & 3) | ((decimals2 & 3) << 2));
    return r;
}

std::vector<LiveReading> DemoReadings()
{
    std::vector<LiveReading> lap;
    // 40 s of current around 12.3 A at 50.0 Hz (+-0.1 Hz).
    for (int i = 0; i < 40; ++i)
        lap.push_back(MakeReading(kCurrent, 1234 + wander(i, 45), 2, 500 + wander(i + 7, 1), 1));
    // The user presses HOLD for 5 s: the display freezes on the last value.
    LiveReading held = lap.back();
    held.status |= kHold;
    lap.insert(lap.end(), 5, held);
    // 12 s of mains voltage, 230 V range with one decimal.
    for (int i = 0; i < 12; ++i)
        lap.push_back(MakeReading(kVoltage, 2304 + wander(i, 9), 1, 500 + wander(i + 3, 1), 1));
    return lap;
}

std::vector<DataSet> DemoDataSets(const QDateTime& start)
{
    const std::vector<LiveReading> lap = DemoReadings();
    std::vector<DataSet> sets(4);
    sets[0] = {start, 3, std::vector<LiveReading>(lap.begin(), lap.begin() + 20)};
    sets[1] = {start.addSecs(3600), 5, std::vector<LiveReading>(lap.end() - 12, lap.end())};
    // A power set: kind 0 gives kW with a power factor (0.87 lagging).
    DataSet power{start.addDays(1), 10, {}};
    for (int i = 0; i < 8; ++i)
        power.records.push_back(MakeReading(0x30, 2710 + wander(i, 30), 3, 870 + wander(i, 5), 3));
    sets[2] = power;
    // A resistance check once a minute: a heater element of about 1.23 kOhm warming up.
    DataSet ohms{start.addDays(1).addSecs(3600), 60, {}};
    for (int i = 0; i < 6; ++i) {
        LiveReading r = MakeReading(kResistance, 1228 + 3 * i + wander(i, 2), 3, 0, 0);
        r.value2[0] = r.value2[1] = 0xEE; // the second display is blank
        ohms.records.push_back(r);
    }
    sets[3] = ohms;
    return sets;
}

std::vector<DataSet> FullDataSets(const QDateTime& start)
{
    // 32512 bytes of data = an 11-byte header and 4643 records of 7 bytes.
    DataSet set{start, 3, {}};
    for (int i = 0; i < 4643; ++i)
        set.records.push_back(MakeReading(kCurrent, 1234 + wander(i, 45), 2, 500, 1));
    return {set};
}

} // namespace vmeter
