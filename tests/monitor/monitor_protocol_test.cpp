#include "monitor/monitor_protocol.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(FrameReaderTest, FramesSurviveAnySplitOfTheStream) {
  const std::string stream = EncodeFrame(FrameType::kHello, EncodeMonitorHello({})) +
                             EncodeFrame(FrameType::kKeys, std::string("\0D", 2)) + EncodeFrame(FrameType::kKeys, "") +
                             EncodeFrame(FrameType::kSnapshot, std::string(kMaxFramePayload, 'x'));
  for (size_t split = 0; split <= stream.size(); split += 7) {
    FrameReader reader;
    std::vector<Frame> frames;
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(0, split), frames));
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(split), frames));
    ASSERT_EQ(frames.size(), 4u) << "split at " << split;
    EXPECT_EQ(frames[0].type, FrameType::kHello);
    EXPECT_EQ(frames[1].payload, std::string("\0D", 2));
    EXPECT_EQ(frames[2].payload, "");
    EXPECT_EQ(frames[3].payload.size(), kMaxFramePayload);
  }
}

TEST(FrameReaderTest, AnUnknownTypeOrAnOverlongFrameBreaksTheStreamForGood) {
  const std::string overlong = {'K', static_cast<char>((kMaxFramePayload + 1) >> 8),
                                static_cast<char>((kMaxFramePayload + 1) & 0xFF)};
  for (const std::string& bad : {std::string("Z\0\0", 3), overlong, std::string("\0\0\0", 3)}) {
    FrameReader reader;
    std::vector<Frame> frames;
    EXPECT_FALSE(reader.Feed(EncodeFrame(FrameType::kKeys, "a") + bad, frames));
    EXPECT_TRUE(reader.Broken());
    EXPECT_FALSE(reader.Feed(EncodeFrame(FrameType::kKeys, "b"), frames));
    EXPECT_LE(frames.size(), 1u);
  }
}

TEST(MonitorHelloTest, DecodesRolesAndRejectsTheRest) {
  struct Case {
    std::string payload;
    bool valid;
    MonitorRole role;
  };
  const Case cases[] = {
      {EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kList}), true, MonitorRole::kList},
      {EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kAttach}), true, MonitorRole::kAttach},
      {std::string("\x01X"), false, {}},
      {std::string("\x01"), false, {}},
      {std::string("\x01LL"), false, {}},
  };
  for (const Case& c : cases) {
    const auto hello = DecodeMonitorHello(c.payload);
    ASSERT_EQ(hello.has_value(), c.valid) << c.payload;
    if (c.valid) {
      EXPECT_EQ(hello->role, c.role);
    }
  }
  EXPECT_EQ(DecodeMonitorHello("\x07L")->version, 7);
  EXPECT_EQ(DecodeNodeHello(EncodeNodeHello()), kMonitorProtocolVersion);
  EXPECT_FALSE(DecodeNodeHello(""));
}

TEST(NodeInfoTest, RoundTripsAndRejectsTruncatedOrTrailingBytes) {
  const NodeInfo info{"12", "Ann Example", "game 2, empire 7", -3, "download PLAYER7.RST 40%", 125};
  const std::string payload = EncodeNodeInfo(info);
  EXPECT_EQ(DecodeNodeInfo(payload), info);
  for (size_t cut = 0; cut < payload.size(); ++cut) EXPECT_FALSE(DecodeNodeInfo(payload.substr(0, cut))) << cut;
  EXPECT_FALSE(DecodeNodeInfo(payload + "x"));
  const NodeInfo long_name{"1", std::string(300, 'n'), "", 45, "", 0};
  EXPECT_EQ(DecodeNodeInfo(EncodeNodeInfo(long_name))->caller, std::string(255, 'n'));
}

class ScreenCodecTest : public ::testing::Test {
 protected:
  ScreenCodecTest() {
    screen.SetAttribute(0x1F);
    for (const char* line : {"KYRAN STARS", "Join an existing game", "Command (?/help): "}) {
      for (const char* c = line; *c != '\0'; ++c) screen.Put(static_cast<uint8_t>(*c));
      screen.CarriageReturn();
      screen.LineFeed();
    }
    screen.WriteAt(24, 1, 0x70, std::string(80, '\xB0'));
  }
  ScreenModel screen;
};

TEST_F(ScreenCodecTest, ChangesBringTheOldImageToTheNewOne) {
  const ScreenImage before = ImageOf(screen);
  screen.WriteAt(2, 6, 0x4E, "an");
  screen.WriteAt(2, 9, 0x4E, "x");     // joined to the run before it
  screen.WriteAt(2, 70, 0x02, "far");  // a run of its own
  screen.WriteAt(25, 80, 0x0C, "!");
  screen.GotoXY(5, 7);
  screen.SetCursorVisible(false);
  const ScreenImage after = ImageOf(screen);
  const std::string changes = EncodeChanges(before, after);
  EXPECT_EQ(changes.size(), 3u + (3 + 2 * 4) + (3 + 2 * 3) + (3 + 2));
  ScreenImage image = before;
  ASSERT_TRUE(ApplyChanges(changes, image));
  EXPECT_EQ(image, after);
  EXPECT_EQ(EncodeChanges(after, after).size(), 3u);
}

TEST_F(ScreenCodecTest, EveryCellChangedStillFitsOneFrame) {
  ScreenImage before;
  for (auto& cell : before.cells) cell = {'a', 0x01};
  const ScreenImage after = ImageOf(screen);
  const std::string changes = EncodeChanges(before, after);
  EXPECT_LE(changes.size(), kMaxFramePayload);
  ASSERT_TRUE(ApplyChanges(changes, before));
  EXPECT_EQ(before, after);
}

TEST_F(ScreenCodecTest, ASnapshotShownOnAnotherModelGivesTheSameScreen) {
  screen.GotoXY(10, 3);
  ScreenImage image;
  ASSERT_TRUE(ApplySnapshot(EncodeSnapshot(ImageOf(screen)), image));
  ScreenModel copy;
  ShowImage(image, copy);
  EXPECT_EQ(ImageOf(copy), ImageOf(screen));
  EXPECT_EQ(copy.Dump(), screen.Dump());
  EXPECT_FALSE(ApplySnapshot(EncodeSnapshot(image).substr(1), image));
}

TEST(ScreenChangesTest, MalformedChangesAreRefused) {
  const std::string cursor = "\x01\x01\x01";
  const std::string cases[] = {
      std::string("\x00\x01\x01", 3),           // cursor row 0
      std::string("\x1A\x01\x01", 3),           // cursor row 26
      std::string("\x01\x51\x01", 3),           // cursor column 81
      std::string("\x01\x01\x02", 3),           // cursor visibility neither 0 nor 1
      cursor + std::string("\x00\x01\x01xy", 5),  // run on row 0
      cursor + "\x01\x50\x02xyxy",              // run past column 80
      cursor + std::string("\x01\x01\x00", 3),  // empty run
      cursor + "\x01\x01\x02xyx",               // cells cut short
      cursor + "\x01\x01",                      // run header cut short
  };
  for (const std::string& payload : cases) {
    ScreenImage image;
    EXPECT_FALSE(ApplyChanges(payload, image)) << ::testing::PrintToString(payload);
  }
}

}  // namespace
}  // namespace ky
