#pragma once
// Pure conversions between a terminal device's termios and the line: the
// settings it reports, the raw mode the door uses, the state given back.
#include <termios.h>

#include <cstdint>

#include "platform/line/line_stream.h"

namespace ky {

// Bits per second of a termios speed code; 0 for B0 or an unknown code.
uint32_t SpeedOfCode(speed_t code);

// Speed, parity, data and stop bits as the termios has them.
LineSettings SettingsOf(const termios& found);

// The door's mode over the settings found: speed, parity, character size,
// stop bits and CLOCAL kept; raw data path (no translation, no echo, no
// signals, no parity stripping or marking); receiver on; HUPCL off so that
// closing never drops DTR; flow control off until enabled; reads wait for
// one byte (the descriptor is non-blocking, so they never do).
termios RawLine(const termios& found);

// What is put back at the end: the settings found, except that HUPCL stays
// off, since dropping DTR at the last close would hang up the caller that
// the board expects back.
termios GivenBack(const termios& found);

}  // namespace ky
