#include "platform/line/line_address.h"

#include <charconv>

namespace ky {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<LineAddress> ParseLineAddress(std::string_view value) {
  LineAddress address;
  if (value.empty()) return address;
  if (value.starts_with("fd:")) {
    const std::string_view number = value.substr(3);
    if (!AllDigits(number)) return std::nullopt;
    int descriptor = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    address.kind = LineAddress::Kind::kDescriptor;
    address.descriptor = descriptor;
    return address;
  }
  if (value.starts_with("unix:")) {
    if (value.size() == 5) return std::nullopt;
    address.kind = LineAddress::Kind::kUnix;
    address.path = std::string(value.substr(5));
    return address;
  }
  if (value.starts_with("tcp:")) {
    const std::string_view rest = value.substr(4);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port_number = 0;
    if (host.empty() || !AllDigits(port) || port.size() > 5) return std::nullopt;
    std::from_chars(port.data(), port.data() + port.size(), port_number);
    if (port_number < 1 || port_number > 65535) return std::nullopt;
    address.kind = LineAddress::Kind::kTcp;
    address.host = std::string(host);
    address.port = std::string(port);
    return address;
  }
  return std::nullopt;
}

}  // namespace ky
