// Every byte the program sends to the meter, and the meter's fixed answers.
#pragma once

#include <cstdint>

namespace Command {
constexpr char Poll = ' ';     // answered by a 9-byte live frame
constexpr char Read = 'R';     // Ack, then address byte -> one value byte
constexpr char Write = 'W';    // Ack, then address byte, 0.02 s later the value byte; no answer
constexpr char Status = 'Y';   // 5 bytes of logger status
constexpr char Upload = 'U';   // the logger memory from address 256 to the end address
constexpr char ClockRead = 'C';  // 6 BCD clock bytes
constexpr char ClockSet = 'D';   // Ack, then the PC sends 6 BCD clock bytes
} // namespace Command

constexpr std::uint8_t Ack = 0xBB;

// Meter parameters read and written with "R" and "W".
constexpr int AddrSamplingTime = 243; // logger sampling time in seconds, 3..255
constexpr int AddrIdCode = 245;       // meter ID code, 0..255

constexpr int StatusReplySize = 5;
constexpr int ClockReplySize = 6;
