// libFuzzer entry point: any 9 bytes through the live frame decoder and the bar level.
#include "meter/reading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reading r;
    for (std::size_t i = 0; i + 9 <= size; i += 9) {
        QByteArray frame(reinterpret_cast<const char*>(data + i), 9);
        frame[0] = 0x02;
        frame[8] = 0x03;
        DecodeLiveFrame(r, frame);
        const int level = BarLevel(r, data[i + 2]);
        if (level < 0 || level > 100 || r.Value1.isEmpty())
            __builtin_trap();
    }
    // Also feed the raw bytes as they come, framed or not.
    DecodeLiveFrame(r, QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
