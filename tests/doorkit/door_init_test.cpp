#include "doorkit/door_init.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "doorkit/caller_place.h"
#include "doorkit/status_layout.h"
#include "fakes/descriptor_pair.h"
#include "fakes/drop_file_samples.h"
#include "fakes/fake_clock.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ChainTxt;
using testing::Door32Sys;
using testing::DoorSys;
using testing::DorInfo;
using testing::FakeClock;
using testing::PCBoardSys;
using testing::ScratchDir;

using Parameters = std::vector<std::string>;

// Each test works in a fresh current directory, where bare drop-file names
// are looked for; the clock stands at 14:35.
class DoorInitTest : public ::testing::Test {
 protected:
  DoorInitTest() { clock_.SetTime(14, 35, 10); }

  std::optional<StartupError> Read(const Parameters& parameters) {
    caller_ = CallerInfo{};
    return ReadCommandLine(parameters, caller_, clock_);
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  ScratchDir dir_{/*enter=*/true};
  FakeClock clock_;
  CallerInfo caller_;
};

TEST_F(DoorInitTest, NoParametersKeepTheInitialRecord) {
  EXPECT_EQ(Read({}), std::nullopt);
  EXPECT_TRUE(caller_.LocalMode);
  EXPECT_EQ(caller_.CallerName, "");
  EXPECT_EQ(caller_.TimeLimit, 0);
  EXPECT_EQ(caller_.StartHour, 0);
  EXPECT_EQ(caller_.StartMinute, 0);
}

TEST_F(DoorInitTest, OptionsAndTheirErrors) {
  dir_.Write("Door.Sys", DoorSys());
  dir_.Write("Chain.Txt", ChainTxt());
  dir_.Write("bad/Door.Sys", DoorSys({{19, "many"}}));
  struct {
    Parameters parameters;
    std::optional<StartupError> error;
    bool alias_off = false, use_fossil = false, software_flow = false;
  } cases[] = {
      {{"/A"}, std::nullopt, true},
      {{"/a"}, std::nullopt, true},
      {{"/Fxyz"}, std::nullopt, false, true},
      {{"/s"}, std::nullopt, false, false, true},
      {{"/M", "/n"}, std::nullopt},
      {{"/A", "/F", "/S"}, std::nullopt, true, true, true},
      {{"/A", "/D", "/S"}, std::nullopt, true, false, true},
      {{"/A", "/F", "/S", "/M"}, StartupError{kTooManyParameters, ""}},
      {{"x", "y", "z", "w"}, StartupError{kTooManyParameters, ""}},
      {{"A"}, StartupError{kBadParameter, ""}},
      {{"/"}, StartupError{kBadParameter, ""}},
      {{""}, StartupError{kBadParameter, ""}},
      {{"/X"}, StartupError{kBadParameter, ""}},
      {{"/1"}, StartupError{kBadParameter, ""}},
      {{"/A", "-F"}, StartupError{kBadParameter, ""}},
      {{"/D", "/W"}, StartupError{kSecondDropFile, ""}},
      {{"/D", "/D"}, StartupError{kSecondDropFile, ""}},
      {{"/W", "/A", "/P"}, StartupError{kSecondDropFile, ""}},
      {{"/P"}, StartupError{kDropFileMissing, "PCBoard.Sys"}},
      {{"/R2"}, StartupError{kDropFileMissing, "DorInfo2.Def"}},
      {{"/D" + In("missing")}, StartupError{kDropFileDirectoryMissing, ""}},
      {{"/D" + In("bad")}, StartupError{kDropFileCorrupt, In("bad") + "/Door.Sys"}},
      {{"/D" + In("bad"), "/W"}, StartupError{kDropFileCorrupt, In("bad") + "/Door.Sys"}},
      {{"/3"}, StartupError{kDropFileMissing, "Door32.Sys"}},
      {{"/D", "/3"}, StartupError{kSecondDropFile, ""}},
      {{"/3" + In("missing")}, StartupError{kDropFileDirectoryMissing, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.front());
    EXPECT_EQ(Read(c.parameters), c.error);
    if (!c.error) {
      EXPECT_EQ(caller_.AliasOff, c.alias_off);
      EXPECT_EQ(caller_.UseFossil, c.use_fossil);
      EXPECT_EQ(caller_.SoftwareFlow, c.software_flow);
    }
  }
}

TEST_F(DoorInitTest, EachDropFileKindFillsTheRecord) {
  dir_.Write("Door.Sys", DoorSys());
  dir_.Write("DoorInfo.Def", DorInfo({{7, "JANE"}, {8, "DOE"}, {4, "COM3"}, {12, "30"}}));
  dir_.Write("Chain.Txt", ChainTxt({{2, "MAX POWER"}, {16, "900"}, {21, "4"}}));
  dir_.Write("PCBoard.Sys", PCBoardSys("SYSOP", 120, 3, '2', "9600 "));
  struct {
    std::string option;
    std::string name;
    int16_t time_limit;
    bool local_mode;
    uint16_t com_port;
  } cases[] = {
      {"/D", "JOHN SMITH", 43, false, 1},
      {"/R", "JANE DOE", 28, false, 2},
      {"/W", "MAX POWER", 13, false, 3},
      {"/P", "SYSOP", 118, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(Read({c.option}), std::nullopt);
    EXPECT_EQ(caller_.CallerName, c.name);
    EXPECT_EQ(caller_.TimeLimit, c.time_limit);
    EXPECT_EQ(caller_.StartHour, 14);
    EXPECT_EQ(caller_.StartMinute, 35);
    EXPECT_EQ(caller_.LocalMode, c.local_mode);
    EXPECT_EQ(caller_.ComPort, c.com_port);
    EXPECT_EQ(caller_.PCBoardFile, c.option == "/P");
  }
  EXPECT_EQ(caller_.NodeNumber, 3);
  EXPECT_EQ(caller_.ConnectText, "9600 ");
}

TEST_F(DoorInitTest, Door32SysNamesTheLineTheBoardLeftOpen) {
  dir_.Write("node3/door32.sys", Door32Sys());
  ASSERT_EQ(Read({"/3" + In("node3")}), std::nullopt);
  EXPECT_EQ(caller_.CallerName, "JOHN SMITH");
  EXPECT_EQ(caller_.TimeLimit, 43);
  EXPECT_FALSE(caller_.LocalMode);
  EXPECT_FALSE(caller_.UseFossil);
  EXPECT_EQ(caller_.LineDescriptor, 5);
  EXPECT_TRUE(caller_.TelnetLine);
  EXPECT_EQ(caller_.NodeNumber, 3);

  EXPECT_TRUE(caller_.Door32File);

  dir_.Write("node3/door32.sys", Door32Sys({{1, "0"}}));
  ASSERT_EQ(Read({"/3" + In("node3")}), std::nullopt);
  EXPECT_TRUE(caller_.LocalMode);
  EXPECT_EQ(caller_.LineDescriptor, 5);  // for /F to take
}

TEST_F(DoorInitTest, LocalFieldsWinOverAPort) {
  struct {
    std::string file;
    std::string bytes;
    std::string option;
    bool local_mode;
  } cases[] = {
      {"Door.Sys", DoorSys({{1, "COM0:"}}), "/D", true},
      {"Door.Sys", DoorSys({{1, "COM9:"}}), "/D", true},
      {"Chain.Txt", ChainTxt({{15, "0"}, {21, "1"}}), "/W", true},
      {"PCBoard.Sys", PCBoardSys("JOHN", 60, 1, '2', "LOCAL"), "/P", true},
      {"PCBoard.Sys", PCBoardSys("JOHN", 60, 1, 2, "2400 "), "/P", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " " + c.file);
    dir_.Write(c.file, c.bytes);
    ASSERT_EQ(Read({c.option}), std::nullopt);
    EXPECT_EQ(caller_.LocalMode, c.local_mode);
  }
  EXPECT_EQ(caller_.ComPort, 1);
}

TEST(LocateDropFile, DirectoryForms) {
  const std::string long_directory = "/" + std::string(80, 'd');
  struct {
    std::string parameter;
    DropFileLocation location;
  } cases[] = {
      {"/D", {"Door.Sys", false}},
      {"/DC:\\BBS", {"C:\\BBS\\Door.Sys", true}},
      {"/D:C:\\BBS", {"C:\\BBS\\Door.Sys", true}},
      {"/DC:\\BBS\\", {"C:\\BBS\\Door.Sys", true}},
      {"/DC:", {"C:Door.Sys", true}},
      {"/D/bbs/node1", {"/bbs/node1\\Door.Sys", true}},
      {"/D:/bbs/node1", {"/bbs/node1\\Door.Sys", true}},
      {"/D/bbs/node1/", {"/bbs/node1/Door.Sys", true}},
      {"/DX", {"X\\Door.Sys", true}},
      {"/D" + long_directory, {long_directory.substr(0, 79), true}},
  };
  for (const auto& c : cases) EXPECT_EQ(LocateDropFile(c.parameter, "Door.Sys"), c.location) << c.parameter;
}

TEST_F(DoorInitTest, DirectoriesAreLinuxPathsInAnyForm) {
  dir_.Write("NODE1/DOOR.SYS", DoorSys());
  std::string backslashed = In("node1");
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& parameter :
       {"/D" + In("node1"), "/D:" + In("node1"), "/d" + In("NODE1") + "/", "/D" + backslashed, "/D:" + backslashed + "\\"}) {
    caller_ = CallerInfo{};
    EXPECT_EQ(Read({parameter}), std::nullopt) << parameter;
    EXPECT_EQ(caller_.CallerName, "JOHN SMITH") << parameter;
  }
  EXPECT_EQ(Read({"/D" + In("node2")}), (StartupError{kDropFileDirectoryMissing, ""}));
  std::filesystem::create_directory(dir_ / "node2");
  EXPECT_EQ(Read({"/D" + In("node2")}), (StartupError{kDropFileMissing, In("node2") + "/Door.Sys"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "node2"));  // the directory test leaves nothing behind
}

TEST_F(DoorInitTest, NodeDigitFormsOfR) {
  dir_.Write("DoorInfo.Def", DorInfo({{7, "PLAIN"}}));
  dir_.Write("DORINFO3.DEF", DorInfo({{7, "NODE3"}}));
  dir_.Write("node3/dorinfo3.def", DorInfo({{7, "IN NODE3"}}));
  dir_.Write("X/DoorInfo.Def", DorInfo({{7, "IN X"}}));
  dir_.Write("3/DoorInfo.Def", DorInfo({{7, "IN 3"}}));
  dir_.Write("node3/DOORINFO.DEF", DorInfo({{7, "PLAIN IN NODE3"}}));
  // Nodes past 9 by letter, in either case on disk.
  dir_.Write("DORINFOA.DEF", DorInfo({{7, "NODE10"}}));
  dir_.Write("node11/DORINFOb.DEF", DorInfo({{7, "NODE11"}}));
  struct {
    std::string parameter;
    std::string first_name;
  } cases[] = {
      {"/R", "PLAIN"},
      {"/r3", "NODE3"},
      {"/R3" + In("node3"), "IN NODE3"},
      {"/R3:" + In("node3"), "IN NODE3"},
      {"/R./X", "IN X"},
      {"/R:3", "IN 3"},
      {"/RA", "NODE10"},
      {"/Ra", "NODE10"},
      {"/RB" + In("node11"), "NODE11"},
      {"/Rb:" + In("node11"), "NODE11"},
      {"/Rnode3", "PLAIN IN NODE3"},  // a letter followed by more is a directory
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read({c.parameter}), std::nullopt) << c.parameter;
    EXPECT_EQ(caller_.CallerName, c.first_name + " SMITH") << c.parameter;
  }
  EXPECT_EQ(Read({"/R5" + In("node3")}), (StartupError{kDropFileMissing, In("node3") + "/DorInfo5.Def"}));
}

TEST_F(DoorInitTest, ReadOnlyOrDirectoryDropFileCountsAsMissing) {
  chmod(dir_.Write("Door.Sys", DoorSys()).c_str(), 0444);
  EXPECT_EQ(Read({"/D"}), (StartupError{kDropFileMissing, "Door.Sys"}));
  chmod(dir_.Write("node1/Door.Sys", DoorSys()).c_str(), 0444);
  EXPECT_EQ(Read({"/D" + In("node1")}), (StartupError{kDropFileMissing, In("node1") + "/Door.Sys"}));
  std::filesystem::create_directories(dir_ / "node2" / "Chain.Txt");
  EXPECT_EQ(Read({"/W" + In("node2")}), (StartupError{kDropFileMissing, In("node2") + "/Chain.Txt"}));
}

TEST_F(DoorInitTest, CorruptFilesOfEachKind) {
  dir_.Write("Door.Sys", DoorSys({{21, "256"}}));
  dir_.Write("DorInfo1.Def", DorInfo({{12, ""}}));
  dir_.Write("Chain.Txt", ChainTxt({{16, "1966080"}}));
  dir_.Write("PCBoard.Sys", PCBoardSys("JOHN", 60, 1, 1).substr(0, 125));
  EXPECT_EQ(Read({"/D"}), (StartupError{kDropFileCorrupt, "Door.Sys"}));
  EXPECT_EQ(Read({"/R1"}), (StartupError{kDropFileCorrupt, "DorInfo1.Def"}));
  EXPECT_EQ(Read({"/W"}), (StartupError{kDropFileCorrupt, "Chain.Txt"}));
  EXPECT_EQ(Read({"/P"}), (StartupError{kDropFileCorrupt, "PCBoard.Sys"}));
}

TEST_F(DoorInitTest, ErrorsNameTheDropFileAsSpelledOnDisk) {
  dir_.Write("node1/door32.sys", Door32Sys({{1, "9"}}));
  dir_.Write("NODE2/DORINFO1.DEF", DorInfo({{12, "x"}}));
  EXPECT_EQ(Read({"/3" + In("node1")}), (StartupError{kDropFileCorrupt, In("node1") + "/door32.sys"}));
  EXPECT_EQ(Read({"/R1" + In("node2")}), (StartupError{kDropFileCorrupt, In("NODE2") + "/DORINFO1.DEF"}));
}

// Each board's own drop file, as its set-up writes it, through the whole
// start-up: who the caller is and where. Descriptors the board would leave
// open are this test's sockets.
TEST_F(DoorInitTest, EachBoardsDropFilePlacesTheCaller) {
  unsetenv("KYDOOR_LINE");
  const testing::DescriptorPair socket = testing::MakeSocketPair();
  const std::string fd = std::to_string(socket.first.Get());
  auto with_line_2 = [&fd](const testing::BoardDropFile& file) {
    const size_t first_end = file.bytes.find('\n') + 1;
    const size_t second_end = file.bytes.find_first_of("\r\n", first_end);
    return file.bytes.substr(0, first_end) + fd + file.bytes.substr(second_end);
  };
  using Kind = CallerPlace::Kind;
  struct Case {
    const testing::BoardDropFile& file;
    std::string bytes;
    std::string option;
    Parameters more;
    std::string name;
    Kind kind;
    std::string node;
    bool relay_changes_bytes = false;
  } cases[] = {
      {testing::kEnigmaDoor32, testing::kEnigmaDoor32.bytes, "/3", {}, "Demo Person", Kind::kStandardStreams, "3",
       true},
      {testing::kEnigmaDorInfo, testing::kEnigmaDorInfo.bytes, "/Ra", {"/F"}, "DEMO DEMO", Kind::kStandardStreams,
       "1"},
      {testing::kSynchronetSocketDoor32, with_line_2(testing::kSynchronetSocketDoor32), "/3", {}, "Demo Person",
       Kind::kDescriptor, "4"},
      {testing::kSynchronetStdioDoor32, testing::kSynchronetStdioDoor32.bytes, "/3", {"/F"}, "Demo Person",
       Kind::kStandardStreams, "4"},
      {testing::kSynchronetStdioDoor32, testing::kSynchronetStdioDoor32.bytes, "/3", {}, "Demo Person", Kind::kLocal,
       "4"},
      {testing::kSynchronetDorInfo, testing::kSynchronetDorInfo.bytes, "/RA", {}, "DEMO PERSON", Kind::kComPort, "1"},
      {testing::kWwivDoor32, with_line_2(testing::kWwivDoor32), "/3", {"/F"}, "Demo Person", Kind::kDescriptor, "2"},
      {testing::kWwivDorInfo, testing::kWwivDorInfo.bytes, "/R1", {}, "DEMO", Kind::kComPort, "1"},
      {testing::kWwivDoorSys, testing::kWwivDoorSys.bytes, "/D", {}, "DEMO", Kind::kComPort, "1"},
      {testing::kMagickaDoor32, with_line_2(testing::kMagickaDoor32), "/3", {}, "Demo Person", Kind::kDescriptor,
       "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.board + " " + c.file.file_name + " " + c.option);
    const ScratchDir node(/*enter=*/false);
    node.Write(c.file.file_name, c.bytes);
    Parameters parameters = {c.option + node.Path().string()};
    parameters.insert(parameters.end(), c.more.begin(), c.more.end());
    caller_ = CallerInfo{};
    ASSERT_EQ(DoorInit(parameters, caller_, clock_), std::nullopt);
    EXPECT_EQ(caller_.CallerName, c.name);
    EXPECT_EQ(caller_.Place.kind, c.kind);
    EXPECT_EQ(caller_.LocalMode, c.kind == Kind::kLocal);
    EXPECT_EQ(NodeText(caller_), c.node);
    EXPECT_EQ(caller_.Place.descriptor, c.kind == Kind::kDescriptor ? socket.first.Get() : -1);
    EXPECT_EQ(RelayChangesBytes(caller_), c.relay_changes_bytes);
  }
}

TEST_F(DoorInitTest, DoorInitPlacesTheCallerAlsoWhenItStopsAndWritesNothing) {
  const ScratchDir node(/*enter=*/false);
  node.Write("Door.Sys", DoorSys({{19, "lots"}}));
  EXPECT_EQ(DoorInit({"/F", "/D" + node.Path().string()}, caller_, clock_),
            (StartupError{kDropFileCorrupt, node.Path().string() + "/Door.Sys"}));
  EXPECT_EQ(caller_.Place.kind, CallerPlace::Kind::kLocal);
  EXPECT_TRUE(caller_.Place.standard_streams_taken);  // the report stays off them
  EXPECT_FALSE(std::filesystem::exists(dir_ / "error.log"));
}

}  // namespace
}  // namespace ky
