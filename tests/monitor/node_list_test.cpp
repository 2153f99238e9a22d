#include "monitor/node_list.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(NodeListTest, ColumnsLineUpWhateverTheTexts) {
  const std::string heading = NodeListHeading();
  const std::string plain = NodeListLine({"1", "Ann Example", "game 2, empire 7", 45, "menu", 75});
  EXPECT_EQ(plain.find("Ann Example"), heading.find("CALLER"));
  EXPECT_EQ(plain.find("game 2"), heading.find("GAME"));
  EXPECT_EQ(plain.find("45"), heading.find("LEFT"));
  EXPECT_EQ(plain.find("1:15"), heading.find("IDLE"));
  EXPECT_EQ(plain.find("menu"), heading.find("DOING"));
  // Wide names are cut by characters, not bytes; control bytes never reach the terminal.
  const std::string odd = NodeListLine({"p7\x1b", "J\xC3\xBCrgen \x1b[2J" + std::string(40, 'x'), "", -2, "chat", 3700});
  EXPECT_EQ(odd.find('\x1b'), std::string::npos);
  EXPECT_NE(odd.find("p7?"), std::string::npos);
  EXPECT_NE(odd.find("J\xC3\xBCrgen ?[2Jxxxx"), std::string::npos);
  EXPECT_NE(odd.find("1:01:40"), std::string::npos);
  EXPECT_EQ(odd.find("-2"), plain.find("45") + 1);  // one byte more in the caller's column: the ü
  // A lead byte whose sequence a control byte breaks does not carry the control byte along.
  const std::string broken = NodeListLine({"1", "A\xC3\x1b[2J", "", 1, "\xE2\x0d\x0a", 1});
  EXPECT_EQ(broken.find_first_of("\x1b\r\n"), broken.size() - 1);
}

}  // namespace
}  // namespace ky
