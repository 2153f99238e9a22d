#pragma once
// Where the FOSSIL layer finds the caller: the value of KYDOOR_LINE.
//   unset or empty   standard input and output
//   fd:N             descriptor N, inherited from the board (a socket)
//   tcp:HOST:PORT    a connection to the board (HOST may be [v6 address])
//   unix:PATH        a connection to the board's Unix-domain socket
#include <optional>
#include <string>
#include <string_view>

namespace ky {

struct LineAddress {
  enum class Kind { kStandardStreams, kDescriptor, kTcp, kUnix };
  Kind kind = Kind::kStandardStreams;
  int descriptor = -1;
  std::string host;
  std::string port;
  std::string path;  // kUnix
};

// Nothing for a value that names no line.
std::optional<LineAddress> ParseLineAddress(std::string_view value);

}  // namespace ky
