#pragma once
// The exit step: a table of the open ports, each given back (Port::Close)
// at every end of the program: return from main, exit(), and the general
// error exit, which returns from main. The first registration installs it.
#include "platform/line/port.h"

namespace ky {

void RegisterOpenPort(Port& port);
// A port that closed or is destroyed leaves the table.
void UnregisterOpenPort(Port& port);
// Closes every port still in the table.
void CloseOpenPorts();

}  // namespace ky
