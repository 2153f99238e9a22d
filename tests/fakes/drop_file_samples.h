#pragma once
// Drop files as boards write them, for tests: the usual lines of each text
// kind with chosen lines replaced, and PCBOARD.SYS records.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ky::testing {

using Lines = std::map<int, std::string>;

// A text drop file of `count` lines: the given lines over the usual ones,
// "FILLER" in the rest.
inline std::string TextFile(int count, const Lines& usual, const Lines& given, std::string_view eol = "\r\n") {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    auto line = given.find(k);
    if (line == given.end()) line = usual.find(k);
    file += line == usual.end() ? std::string("FILLER") : line->second;
    file += eol;
  }
  return file;
}

// JOHN SMITH on COM2 (COM1 for DORINFO and CHAIN.TXT) with 45 minutes left.
inline const Lines kDoorSysLines = {{1, "COM2:"}, {10, "JOHN SMITH"}, {19, "45"}, {21, "24"}};
inline const Lines kDorInfoLines = {{4, "COM1"}, {7, "JOHN"}, {8, "SMITH"}, {12, "45"}};
// A telnet caller on descriptor 5 of node 3, as a board on Linux writes it.
inline const Lines kDoor32SysLines = {{1, "2"}, {2, "5"}, {3, "115200"}, {4, "Test BBS"}, {5, "17"},
                                      {6, "JOHN SMITH"}, {7, "Johnny"}, {8, "100"}, {9, "45"}, {10, "1"}, {11, "3"}};
inline const Lines kChainTxtLines = {{2, "JOHN SMITH"}, {10, "24"}, {15, "1"}, {16, "2700"}, {21, "1"}};

inline std::string DoorSys(const Lines& given = {}, std::string_view eol = "\r\n") {
  return TextFile(52, kDoorSysLines, given, eol);
}
inline std::string DorInfo(const Lines& given = {}, std::string_view eol = "\r\n") {
  return TextFile(13, kDorInfoLines, given, eol);
}
inline std::string ChainTxt(const Lines& given = {}, std::string_view eol = "\r\n") {
  return TextFile(32, kChainTxtLines, given, eol);
}

inline std::string Door32Sys(const Lines& given = {}, std::string_view eol = "\r\n") {
  return TextFile(11, kDoor32SysLines, given, eol);
}

// PCBOARD.SYS of `size` bytes (at least the 126 the door reads are built)
// with the given fields; blanks elsewhere.
inline std::string PCBoardSys(std::string_view name, int16_t minutes, uint8_t node, uint8_t port,
                              std::string_view connect = "14400", size_t size = 128) {
  std::string file(std::max<size_t>(size, 126), ' ');
  file.replace(18, 5, std::string(connect).append(5, ' ').substr(0, 5));
  file.replace(84, 25, std::string(name).append(25, ' ').substr(0, 25));
  file[109] = static_cast<char>(static_cast<uint16_t>(minutes) & 0xFF);
  file[110] = static_cast<char>(static_cast<uint16_t>(minutes) >> 8);
  file[111] = static_cast<char>(node);
  file[125] = static_cast<char>(port);
  file.resize(size);
  return file;
}

}  // namespace ky::testing
