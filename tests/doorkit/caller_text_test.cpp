#include "doorkit/caller_text.h"

#include "doorkit/input.h"
#include "doorkit/output.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

class CallerTextTest : public KitTest {};

TEST_F(CallerTextTest, Cp437CallerGetsTheBytesAsTheyAre) {
  Remote();
  SendLine(kit, "$RED$\xDA\xC4\xBF Jos\x82$GRAY$");
  EXPECT_EQ(port.Sent(), "\x1b[1;31m\xDA\xC4\xBF Jos\x82\x1b[0m\r\n");
  port.Feed("\x82\xC3\xA9");
  EXPECT_EQ(WaitKey(kit), 0x82);
  EXPECT_EQ(WaitKey(kit), 0xC3);
  EXPECT_EQ(WaitKey(kit), 0xA9);
}

TEST_F(CallerTextTest, Utf8CallerGetsCharactersAndTheSysopTheSameScreen) {
  Remote();
  kit.caller_text.SetCharset(CallerCharset::kUtf8);
  SendLine(kit, "$RED$\xDA\xC4\xBF Jos\x82$GRAY$");
  ClearScreen(kit);
  // The PC's colours first and after every reset: the terminal's own may be dark on white.
  EXPECT_EQ(port.Sent(), "\x1b[0;37;40m\x1b[1;31m┌─┐ José\x1b[0m\x1b[37;40m\r\n\x1b[2J\x1b[H");
  port.ClearSent();
  SendText(kit, "\xFE @USER@");
  EXPECT_EQ(port.Sent(), "■ Jo Caller");
  EXPECT_EQ(kit.screen.Dump(1, 1), "\xFE Jo Caller\n");  // the local screen stays code page 437
}

TEST_F(CallerTextTest, Utf8KeysArriveWhole) {
  Remote();
  kit.caller_text.SetCharset(CallerCharset::kUtf8);
  port.Feed("\xC3");
  EXPECT_FALSE(kit.caller_text.KeyReady());  // half a character is no key
  At(1, [&] { port.Feed("\xA9\xE2\x82\xAC\xA9x"); });
  EXPECT_EQ(WaitKey(kit), 0x82);  // é
  EXPECT_EQ(WaitKey(kit), '?');   // the euro sign has no byte
  EXPECT_EQ(WaitKey(kit), '?');   // a stray continuation byte
  EXPECT_EQ(WaitKey(kit), 'x');
  EXPECT_EQ(kit.caller_text.ReadKey(), 255);  // none left
}

TEST_F(CallerTextTest, TypedNameIsKeptInCodePage437) {
  Remote();
  kit.caller_text.SetCharset(CallerCharset::kUtf8);
  port.Feed("Ren\xC3\xA9\r");
  std::string line;
  InputLine(kit, line, 20);
  EXPECT_EQ(line, "Ren\x82");
  EXPECT_EQ(port.Sent(), "\x1b[0;37;40mRené");  // the echo, as the caller's terminal shows it
}

TEST_F(CallerTextTest, KeysKeptFromBeforeComeFirst) {
  Remote();
  kit.caller_text.SetCharset(CallerCharset::kUtf8);
  port.Feed("b");
  kit.caller_text.KeepTyped("a\xC3\xA7");
  EXPECT_EQ(WaitKey(kit), 'a');
  EXPECT_EQ(WaitKey(kit), 0x87);  // ç
  EXPECT_EQ(WaitKey(kit), 'b');
}

}  // namespace
}  // namespace ky
