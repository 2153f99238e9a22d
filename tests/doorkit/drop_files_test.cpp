#include "doorkit/drop_files.h"

#include <gtest/gtest.h>

#include "doorkit/pcboard_sys.h"
#include "fakes/drop_file_samples.h"

namespace ky {
namespace {

using testing::ChainTxt;
using testing::Door32Sys;
using testing::DoorSys;
using testing::DorInfo;
using testing::kDoorSysLines;
using testing::kDorInfoLines;
using testing::Lines;
using testing::PCBoardSys;
using testing::TextFile;

// A sample text drop file of the given kind with some lines replaced.
std::string SampleTextFile(DropFileKind kind, const Lines& given) {
  return kind == DropFileKind::kDoorSys   ? DoorSys(given)
         : kind == DropFileKind::kDorInfo ? DorInfo(given)
                                          : ChainTxt(given);
}

DropFileFields Fields(std::string name, int16_t time_limit, std::optional<uint16_t> port, bool local_seen = false) {
  DropFileFields fields;
  fields.CallerName = std::move(name);
  fields.TimeLimit = time_limit;
  fields.ComPort = port;
  fields.LocalSeen = local_seen;
  return fields;
}

TEST(TextDropFiles, UsualFilesOfEachKind) {
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, DoorSys()), Fields("JOHN SMITH", 43, 1));
  EXPECT_EQ(ParseDropFile(DropFileKind::kDorInfo, DorInfo()), Fields("JOHN SMITH", 43, 0));
  EXPECT_EQ(ParseDropFile(DropFileKind::kChainTxt, ChainTxt()), Fields("JOHN SMITH", 43, 0));
}

TEST(TextDropFiles, LineEndsOfDosAndLinuxAndTheDosEndOfFile) {
  const auto expected = Fields("JOHN SMITH", 43, 1);
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, DoorSys({}, "\n")), expected);
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, DoorSys() + "\x1a"), expected);
  // Nothing after a Ctrl-Z is read: line 19 is then beyond the end.
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, DoorSys({{15, "\x1a"}})), std::nullopt);
  // The last line needs no line end.
  std::string without_last_end = TextFile(21, kDoorSysLines, {});
  without_last_end.resize(without_last_end.size() - 2);
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, without_last_end), expected);
}

TEST(TextDropFiles, TimeLeftIsAdjustedAndCapped) {
  struct {
    DropFileKind kind;
    std::string field;
    std::optional<int16_t> time_limit;  // nothing: the file is corrupt
  } cases[] = {
      {DropFileKind::kDoorSys, "45", 43},
      {DropFileKind::kDoorSys, "9", 8},
      {DropFileKind::kDoorSys, "0", 8},
      {DropFileKind::kDoorSys, "10", 8},
      {DropFileKind::kDoorSys, "11", 9},
      {DropFileKind::kDoorSys, "52", 50},
      {DropFileKind::kDoorSys, "120", 50},
      {DropFileKind::kDoorSys, "-5", 8},
      {DropFileKind::kDoorSys, "  45  ", 43},
      {DropFileKind::kDoorSys, "\t45", 43},
      {DropFileKind::kDoorSys, "+45", 43},
      {DropFileKind::kDoorSys, "45.9", 43},
      {DropFileKind::kDoorSys, "45.", 43},
      {DropFileKind::kDoorSys, "4.5E1", 43},
      {DropFileKind::kDoorSys, "450e-1", 43},
      {DropFileKind::kDoorSys, "32767", 50},
      {DropFileKind::kDoorSys, "-32768", 8},
      {DropFileKind::kDoorSys, "32768", std::nullopt},   // does not fit 16 bits
      {DropFileKind::kDoorSys, "-32769", std::nullopt},
      {DropFileKind::kDoorSys, "1e9", std::nullopt},
      {DropFileKind::kDoorSys, "1e999", std::nullopt},
      {DropFileKind::kDoorSys, "", std::nullopt},
      {DropFileKind::kDoorSys, "   ", std::nullopt},
      {DropFileKind::kDoorSys, "abc", std::nullopt},
      {DropFileKind::kDoorSys, "45x", std::nullopt},
      {DropFileKind::kDoorSys, "4 5", std::nullopt},
      {DropFileKind::kDoorSys, ".5", std::nullopt},
      {DropFileKind::kDoorSys, "5e", std::nullopt},
      {DropFileKind::kDoorSys, "--5", std::nullopt},
      {DropFileKind::kDorInfo, "45", 43},
      {DropFileKind::kDorInfo, "x", std::nullopt},
      {DropFileKind::kChainTxt, "900", 13},
      {DropFileKind::kChainTxt, "599", 8},
      {DropFileKind::kChainTxt, "659", 8},
      {DropFileKind::kChainTxt, "720", 10},
      {DropFileKind::kChainTxt, "1966079", 50},           // 32767 minutes and 59 seconds
      {DropFileKind::kChainTxt, "1966080", std::nullopt},  // 32768 minutes
      {DropFileKind::kChainTxt, "", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string file;
    switch (c.kind) {
      case DropFileKind::kDoorSys: file = DoorSys({{19, c.field}}); break;
      case DropFileKind::kDorInfo: file = DorInfo({{12, c.field}}); break;
      default: file = ChainTxt({{16, c.field}}); break;
    }
    const auto fields = ParseDropFile(c.kind, file);
    SCOPED_TRACE(std::to_string(int(c.kind)) + ": " + c.field);
    ASSERT_EQ(fields.has_value(), c.time_limit.has_value());
    if (fields) {
      EXPECT_EQ(fields->TimeLimit, *c.time_limit);
    }
  }
}

TEST(TextDropFiles, PageLengthMustBeAWholeNumberUpTo255) {
  struct {
    std::string field;
    bool valid;
  } cases[] = {{"0", true},     {"24", true},   {"255", true}, {" 24 ", true}, {"+24", true},  {"-0", true},
               {"256", false},  {"-1", false},  {"", false},   {"24.0", false}, {"2e1", false}, {"x", false},
               {"99999999999999999999", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, DoorSys({{21, c.field}})).has_value(), c.valid) << c.field;
    EXPECT_EQ(ParseDropFile(DropFileKind::kChainTxt, ChainTxt({{10, c.field}})).has_value(), c.valid) << c.field;
  }
  // DORINFO has no page length.
  EXPECT_TRUE(ParseDropFile(DropFileKind::kDorInfo, DorInfo({{10, "x"}, {21, "x"}})).has_value());
}

TEST(TextDropFiles, SerialPortAndLocalFlag) {
  struct {
    DropFileKind kind;
    Lines given;
    std::optional<uint16_t> port;
    bool local_seen;
  } cases[] = {
      {DropFileKind::kDoorSys, {{1, "COM0:"}}, std::nullopt, true},
      {DropFileKind::kDoorSys, {{1, "COM1:"}}, 0, false},
      {DropFileKind::kDoorSys, {{1, "COM4:"}}, 3, false},
      {DropFileKind::kDoorSys, {{1, "COM5:"}}, std::nullopt, false},
      {DropFileKind::kDoorSys, {{1, "COM"}}, std::nullopt, false},
      {DropFileKind::kDoorSys, {{1, ""}}, std::nullopt, false},
      {DropFileKind::kDorInfo, {{4, "COM0"}}, std::nullopt, true},
      {DropFileKind::kDorInfo, {{4, "COM3"}}, 2, false},
      {DropFileKind::kDorInfo, {{4, "COMX"}}, std::nullopt, false},
      {DropFileKind::kChainTxt, {{21, "2"}}, 1, false},
      {DropFileKind::kChainTxt, {{21, "0"}}, std::nullopt, true},
      {DropFileKind::kChainTxt, {{21, "9"}}, std::nullopt, false},
      {DropFileKind::kChainTxt, {{21, " 1"}}, std::nullopt, false},  // the port is the first character
      {DropFileKind::kChainTxt, {{15, "0"}}, 0, true},               // local flag with a port
      {DropFileKind::kChainTxt, {{15, "   0"}}, 0, true},
      {DropFileKind::kChainTxt, {{15, "10"}}, 0, false},
      {DropFileKind::kChainTxt, {{15, ""}}, 0, false},
  };
  for (const auto& c : cases) {
    const auto fields = ParseDropFile(c.kind, SampleTextFile(c.kind, c.given));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->ComPort, c.port) << int(c.kind) << " " << c.given.begin()->second;
    EXPECT_EQ(fields->LocalSeen, c.local_seen) << int(c.kind) << " " << c.given.begin()->second;
  }
}

TEST(TextDropFiles, CallerNames) {
  const std::string first30(30, 'F');
  const std::string last20(20, 'L');
  const std::string long45(45, 'N');
  struct {
    DropFileKind kind;
    Lines given;
    std::string name;
  } cases[] = {
      {DropFileKind::kDoorSys, {{10, " John  "}}, " John  "},  // as it stands
      {DropFileKind::kDoorSys, {{10, long45}}, long45.substr(0, 39)},
      {DropFileKind::kDoorSys, {{10, ""}}, ""},
      {DropFileKind::kDorInfo, {{7, first30}, {8, last20}}, (first30 + " " + last20).substr(0, 39)},
      {DropFileKind::kDorInfo, {{7, long45}}, long45.substr(0, 39)},
      {DropFileKind::kDorInfo, {{7, "JOHN"}, {8, ""}}, "JOHN"},  // no trailing blank from the join
      {DropFileKind::kDorInfo, {{7, " JOHN "}, {8, "SMITH \t"}}, " JOHN  SMITH"},
      {DropFileKind::kDorInfo, {{7, ""}, {8, ""}}, ""},
      {DropFileKind::kChainTxt, {{2, long45}}, long45.substr(0, 39)},
  };
  for (const auto& c : cases) {
    const auto fields = ParseDropFile(c.kind, SampleTextFile(c.kind, c.given));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->CallerName, c.name);
  }
}

TEST(TextDropFiles, ShortFileReadsMissingLinesAsEmpty) {
  // Line 19 of a 15-line DOOR.SYS is empty: no time left.
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, TextFile(15, kDoorSysLines, {})), std::nullopt);
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoorSys, ""), std::nullopt);
  EXPECT_EQ(ParseDropFile(DropFileKind::kDorInfo, TextFile(11, kDorInfoLines, {})), std::nullopt);
}

TEST(Door32Sys, LineTypesNameTheLine) {
  struct Case {
    Lines given;
    std::optional<int> descriptor;
    bool telnet;
    bool local;
  } cases[] = {
      {{}, 5, true, false},
      {{{1, " 1 "}, {2, "0"}}, 0, false, false},
      {{{2, "-1"}}, -1, true, false},                        // the board runs the door on its standard streams
      {{{1, "0"}, {2, "junk"}}, std::nullopt, false, true},  // local: no handle needed
      {{{1, "0"}, {2, "9"}}, 9, false, true},                // local, but a handle for /F to take
  };
  for (const Case& c : cases) {
    const auto fields = ParseDropFile(DropFileKind::kDoor32Sys, Door32Sys(c.given));
    ASSERT_TRUE(fields.has_value()) << c.given.begin()->second;
    EXPECT_EQ(fields->LineDescriptor, c.descriptor);
    EXPECT_EQ(fields->TelnetLine, c.telnet);
    EXPECT_EQ(fields->LocalSeen, c.local);
    EXPECT_EQ(fields->ComPort, std::nullopt);
  }
}

TEST(Door32Sys, NameTimeAndNode) {
  auto fields = ParseDropFile(DropFileKind::kDoor32Sys, Door32Sys({}, "\n"));
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(fields->CallerName, "JOHN SMITH");
  EXPECT_EQ(fields->TimeLimit, 43);
  EXPECT_EQ(fields->NodeNumber, 3);
  struct Case {
    Lines given;
    std::string name;
    int16_t time_limit;
    uint8_t node;
  } cases[] = {
      {{{6, ""}}, "Johnny", 43, 3},
      {{{6, std::string(45, 'N')}}, std::string(39, 'N'), 43, 3},
      {{{9, "9"}, {11, "255"}}, "JOHN SMITH", 8, 255},
      {{{9, "120"}, {11, "256"}}, "JOHN SMITH", 50, 1},
      {{{11, ""}}, "JOHN SMITH", 43, 1},
      {{{11, "0"}}, "JOHN SMITH", 43, 1},
      {{{9, "86340"}}, "JOHN SMITH", 50, 3},   // seconds, or more minutes than 16 bits hold
      {{{9, "1e9"}}, "JOHN SMITH", 50, 3},
      {{{9, "-99999"}}, "JOHN SMITH", 8, 3},
  };
  for (const Case& c : cases) {
    fields = ParseDropFile(DropFileKind::kDoor32Sys, Door32Sys(c.given));
    ASSERT_TRUE(fields.has_value()) << c.name;
    EXPECT_EQ(fields->CallerName, c.name);
    EXPECT_EQ(fields->TimeLimit, c.time_limit);
    EXPECT_EQ(fields->NodeNumber, c.node);
  }
}

TEST(Door32Sys, CorruptFiles) {
  const Lines cases[] = {
      {{1, "3"}}, {{1, "-1"}}, {{1, "telnet"}}, {{1, ""}}, {{2, ""}}, {{2, "fd5"}}, {{2, "99999999999"}},
      {{1, "1"}, {2, " "}}, {{9, "lots"}}, {{9, ""}}, {{9, "1e999"}},
  };
  for (const Lines& given : cases) {
    EXPECT_EQ(ParseDropFile(DropFileKind::kDoor32Sys, Door32Sys(given)), std::nullopt) << given.begin()->second;
  }
  EXPECT_EQ(ParseDropFile(DropFileKind::kDoor32Sys, TextFile(8, testing::kDoor32SysLines, {})), std::nullopt);
}

// What each board's own file says, read as written and with the other line end.
TEST(BoardDropFiles, EachBoardsFileAsWritten) {
  struct Case {
    const testing::BoardDropFile& file;
    DropFileKind kind;
    std::string name;
    int16_t time_limit;
    bool local_seen;
    std::optional<int> descriptor;
    bool telnet;
    std::optional<uint16_t> port;
    uint8_t node;
  } cases[] = {
      {testing::kEnigmaDoor32, DropFileKind::kDoor32Sys, "Demo Person", 50, false, -1, true, std::nullopt, 3},
      {testing::kEnigmaDorInfo, DropFileKind::kDorInfo, "DEMO DEMO", 50, false, std::nullopt, false, 0, 0},
      {testing::kSynchronetSocketDoor32, DropFileKind::kDoor32Sys, "Demo Person", 50, false, 7, true, std::nullopt, 4},
      {testing::kSynchronetStdioDoor32, DropFileKind::kDoor32Sys, "Demo Person", 50, true, -1, false, std::nullopt, 4},
      {testing::kSynchronetDorInfo, DropFileKind::kDorInfo, "DEMO PERSON", 50, false, std::nullopt, false, 0, 0},
      {testing::kWwivDoor32, DropFileKind::kDoor32Sys, "Demo Person", 50, true, 9, false, std::nullopt, 2},
      {testing::kWwivDorInfo, DropFileKind::kDorInfo, "DEMO", 43, false, std::nullopt, false, 0, 0},
      {testing::kWwivDoorSys, DropFileKind::kDoorSys, "DEMO", 43, false, std::nullopt, false, 0, 0},
      {testing::kMagickaDoor32, DropFileKind::kDoor32Sys, "Demo Person", 43, false, 6, true, std::nullopt, 5},
  };
  for (const Case& c : cases) {
    const bool crlf = c.file.bytes.find("\r\n") != std::string::npos;
    std::string other_ends;
    for (const char byte : c.file.bytes) {
      if (byte == '\r') continue;
      if (byte == '\n' && !crlf) other_ends += '\r';
      other_ends += byte;
    }
    for (const std::string& bytes : {c.file.bytes, other_ends}) {
      SCOPED_TRACE(c.file.board + " " + c.file.file_name + (bytes == c.file.bytes ? " as written" : " other ends"));
      const auto fields = ParseDropFile(c.kind, bytes);
      ASSERT_TRUE(fields.has_value());
      EXPECT_EQ(fields->CallerName, c.name);
      EXPECT_EQ(fields->TimeLimit, c.time_limit);
      EXPECT_EQ(fields->LocalSeen, c.local_seen);
      EXPECT_EQ(fields->LineDescriptor, c.descriptor);
      EXPECT_EQ(fields->TelnetLine, c.telnet);
      EXPECT_EQ(fields->ComPort, c.port);
      EXPECT_EQ(fields->NodeNumber, c.node);
    }
  }
}

TEST(PCBoardSys, DecodesEachField) {
  const auto record = DecodePCBoardSys(PCBoardSys("JOHN SMITH", -300, 7, '2', "2400 "));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->ConnectText, "2400 ");
  EXPECT_EQ(record->NameField, "JOHN SMITH" + std::string(15, ' '));
  EXPECT_EQ(record->MinutesLeft, -300);
  EXPECT_EQ(record->NodeNumber, 7);
  EXPECT_EQ(record->Port, '2');
}

TEST(PCBoardSys, EveryTruncatedLengthIsCorrupt) {
  const std::string whole = PCBoardSys("JOHN", 60, 1, 1);
  for (size_t size = 0; size < kPCBoardSysSize; ++size) {
    EXPECT_EQ(ParseDropFile(DropFileKind::kPCBoardSys, whole.substr(0, size)), std::nullopt) << size;
  }
  EXPECT_TRUE(ParseDropFile(DropFileKind::kPCBoardSys, whole.substr(0, kPCBoardSysSize)).has_value());
  EXPECT_TRUE(ParseDropFile(DropFileKind::kPCBoardSys, PCBoardSys("JOHN", 60, 1, 1, "14400", 5000)).has_value());
}

TEST(PCBoardSys, NameEndsAtNulOrLosesTrailingBlanks) {
  struct {
    std::string field;
    std::string name;
  } cases[] = {
      {"JOHN SMITH", "JOHN SMITH"},
      {std::string("JOHN\0SMITH", 10), "JOHN"},
      {std::string("JOHN  \0  X", 10), "JOHN  "},
      {std::string(25, 'N'), std::string(25, 'N')},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto fields = ParseDropFile(DropFileKind::kPCBoardSys, PCBoardSys(c.field, 60, 1, 1));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->CallerName, c.name);
  }
}

TEST(PCBoardSys, MinutesLeftAreAdjustedAndCappedAt200) {
  const std::pair<int16_t, int16_t> cases[] = {{120, 118}, {300, 200}, {202, 200}, {9, 8},
                                               {0, 8},     {-1, 8},    {32767, 200}, {-32768, 8}};
  for (const auto& [minutes, limit] : cases) {
    EXPECT_EQ(ParseDropFile(DropFileKind::kPCBoardSys, PCBoardSys("JOHN", minutes, 1, 1))->TimeLimit, limit)
        << minutes;
  }
}

TEST(PCBoardSys, PortByteForms) {
  struct {
    uint8_t port;
    std::string connect;
    std::optional<uint16_t> com_port;
    bool local_seen;
    bool taken;  // node number and connect text copied
  } cases[] = {
      {0, "14400", std::nullopt, true, true},   {'0', "14400", std::nullopt, true, true},
      {'L', "LOCAL", std::nullopt, true, true}, {1, "14400", 0, false, true},
      {4, "14400", 3, false, true},             {'1', "14400", 0, false, true},
      {'4', "14400", 3, false, true},           {'2', "LOCAL", 1, true, true},
      {5, "14400", std::nullopt, false, false}, {'5', "14400", std::nullopt, false, false},
      {'l', "14400", std::nullopt, false, false}, {255, "14400", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    const auto fields = ParseDropFile(DropFileKind::kPCBoardSys, PCBoardSys("JOHN", 60, 9, c.port, c.connect));
    ASSERT_TRUE(fields.has_value());
    SCOPED_TRACE(int(c.port));
    EXPECT_EQ(fields->CallerName, "JOHN");
    EXPECT_EQ(fields->TimeLimit, 58);
    EXPECT_EQ(fields->ComPort, c.com_port);
    EXPECT_EQ(fields->LocalSeen, c.local_seen);
    EXPECT_EQ(fields->NodeNumber, c.taken ? 9 : 0);
    EXPECT_EQ(fields->ConnectText, c.taken ? c.connect : "");
  }
}

}  // namespace
}  // namespace ky
