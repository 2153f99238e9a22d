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

// Drop files as today's boards on Linux write them, byte for byte, under
// the names they give them.
struct BoardDropFile {
  std::string board;
  std::string file_name;
  std::string bytes;
};

// DOOR32.SYS: a door on a pseudo-terminal (line type 2, handle -1, CRLF).
inline const BoardDropFile kEnigmaDoor32 = {
    "ENiGMA", "door32.sys",
    "2\r\n-1\r\n115200\r\nXibalba BBS\r\n7\r\nDemo Person\r\nDEMO\r\n30\r\n546\r\n1\r\n3\r\n"};
// DORINFO of node 11: the first word of the name on both name lines.
inline const BoardDropFile kEnigmaDorInfo = {
    "ENiGMA", "DORINFOa.DEF",
    "Xibalba BBS\r\nNu\r\nSysop\r\nCOM1\r\n115200 BAUD,N,8,1\r\n0\r\nDEMO\r\nDEMO\r\nEarth\r\n1\r\n30\r\n"
    "546\r\n-1\r\n"};
// A socket door (line type 2 and the passthru socket) and a standard-I/O
// door (line type 0, handle -1); LF only, minutes as tleft/60.
inline const BoardDropFile kSynchronetSocketDoor32 = {
    "Synchronet", "DOOR32.SYS",
    "2\n7\n38400\nSynchronet BBS for Linux  Version 3.21a\n12\nDemo Person\nDEMO\n50\n59\n1\n4\n"};
inline const BoardDropFile kSynchronetStdioDoor32 = {
    "Synchronet", "DOOR32.SYS",
    "0\n-1\n38400\nSynchronet BBS for Linux  Version 3.21a\n12\nDemo Person\nDEMO\n50\n59\n1\n4\n"};
inline const BoardDropFile kSynchronetDorInfo = {
    "Synchronet", "DORINFOA.DEF",
    "VERT\nDIGITAL\nMAN\nCOM1\n38400 BAUD,N,8,1\n0\nDEMO\nPERSON\nEARTH\n1\n50\n59\n-1\n"};
// line type 0 with the caller's raw telnet socket; seconds in line 9 (a
// sysop: 86340).
inline const BoardDropFile kWwivDoor32 = {
    "WWIV", "door32.sys", "0\r\n9\r\n38400\r\nWWIV 5.9.0\r\n1\r\nDemo Person\r\nDEMO\r\n255\r\n86340\r\n1\r\n2\r\n"};
// Aliases allowed: the alias on line 7, line 8 empty.
inline const BoardDropFile kWwivDorInfo = {
    "WWIV", "dorinfo1.def",
    "WWIV BBS\r\nSYSOP\r\n\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nDEMO\r\n\r\nEARTH\r\n1\r\n255\r\n45\r\n0\r\n"};
// Lower-case door.sys, COM1 without a colon.
inline const BoardDropFile kWwivDoorSys = {
    "WWIV", "door.sys", TextFile(52, {{1, "COM1"}, {2, "38400"}, {10, "DEMO"}, {19, "45"}, {21, "25"}}, {})};
inline const BoardDropFile kMagickaDoor32 = {
    "Magicka", "door32.sys", "2\r\n6\r\n38400\r\nMagicka BBS\r\n3\r\nDemo Person\r\nDEMO\r\n10\r\n45\r\n1\r\n5\r\n"};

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
