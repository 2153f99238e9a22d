#pragma once
// The exit step: a table of the open lines, each given back (LineStream::Close)
// at every end of the program: return from main, exit(), and the general
// error exit, which returns from main. The first registration installs it.
#include "platform/line/line_stream.h"

namespace ky {

void RegisterOpenLine(LineStream& line);
// A line that closed or is destroyed leaves the table.
void UnregisterOpenLine(LineStream& line);
// Closes every line still in the table.
void CloseOpenLines();

}  // namespace ky
