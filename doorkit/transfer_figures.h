#pragma once
// The figures of the transfer status window, each computed from what the
// protocol engine and the port report, and their texts: pure functions,
// drawn by transfer_window.h.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// The engine's time estimate uses the door's set-up values: 1024-byte
// blocks, 20 bytes of framing per block, no turnaround delay.
inline constexpr uint32_t kEstimateBlockLength = 1024;
inline constexpr uint32_t kEstimateOverhead = 20;
inline constexpr uint32_t kEstimateTurnaroundMs = 0;
inline constexpr int kProgressCells = 40;

// Blanks on the left up to `width`; a longer text stays whole.
std::string RightAligned(std::string_view text, size_t width);
// The count in decimal, or the empty text for 0.
std::string BlankWhenZero(uint32_t count);
// "3:05": whole minutes, then the seconds as two digits.
std::string MinutesSeconds(uint32_t seconds);

// Clock ticks (18.2 a second) to whole seconds: (ticks + 9) * 92 div 1675.
uint32_t TicksToSeconds(uint32_t ticks);
// Seconds the engine expects `bytes` to take at `speed` bits per second;
// 0 for no bytes or no speed.
uint32_t EstimateSeconds(uint32_t bytes, uint32_t speed);

// File size minus bytes moved, never below 0.
uint32_t BytesRemaining(uint32_t file_size, uint32_t transferred);
// One more than the whole blocks in the file, kept to 16 bits; 0 for an
// empty or unknown size.
uint16_t TotalBlocks(uint32_t file_size, uint16_t block_size);
// Blocks still to move, rounded up, kept to 16 bits.
uint16_t BlocksRemaining(uint32_t remaining, uint16_t block_size);
uint32_t BlockNumber(uint32_t transferred, uint16_t block_size);
// Dark cells of the 40-cell progress bar: the part done times 40, whole.
int ProgressFilled(uint32_t file_size, uint32_t remaining);

// Characters a second since the transfer started, counting only what moved
// in this transfer (not the part a resumed file already held).
double CharactersPerSecond(uint32_t transferred, uint32_t initial_position, uint32_t elapsed_ticks);
// "    0 CPS": the whole characters a second and " CPS", right-aligned in 9.
std::string ThroughputText(double characters_per_second);
// "     97%": the throughput against the line's speed / 10, rounded,
// right-aligned in 7, then "%"; 0 when the speed is 0.
std::string EfficiencyText(double characters_per_second, uint32_t speed);

// The speed the window goes by: the line's own on a serial line; elsewhere
// (a socket, a pseudo-terminal: any figure they report is made up) the
// rate measured so far, at 10 bits a character, whole.
uint32_t WindowSpeed(uint32_t line_speed, bool line_has_speed, double characters_per_second);
// The efficiency field: EfficiencyText on a serial line; blank without a
// line speed, where there is nothing to measure the throughput against.
std::string EfficiencyField(double characters_per_second, uint32_t line_speed, bool line_has_speed);

// "Crc32    " for block check 4; every name 9 characters.
std::string_view BlockCheckName(uint8_t block_check);
// "None", "Odd", "Even", "Mark", "Space" for parity 0 to 4.
std::string_view ParityName(uint8_t parity);
std::string_view FlowText(bool enabled);
// The file name as the window shows it: without directory, upper case,
// padded to 12.
std::string WindowFileName(std::string_view path);

}  // namespace ky
