/*
 * Checks the status-code text table and the round trip of the file information block. Encoding
 * writes the name, a NUL, the decimal size, the octal mtime, a zero and a NUL. Decoding accepts a
 * missing size and a missing final NUL, and rejects data without any NUL.
 */
#include <gtest/gtest.h>

#include "zmodem/engine.h"
#include "zmodem/status.h"

namespace ky::zmodem {
namespace {

TEST(StatusTextTest, TableLookups) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "Ok"},
      {2, "File not found"},
      {101, "Disk is full"},
      {9902, "Cancel requested"},
      {9911, "Incomming file already exists"},
      {9932, "Zmodem - specified file does not exist"},
      {9934, "Zmodem - never got proper handshake"},
      {9966, "Not a ZIP file"},
      {19934, "Zmodem - never got proper handshake"},  // looked up modulo 10000
      {1234, "Unknown error code 1234"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(StatusText(code), text) << code;
}

TEST(FileInfoTest, EncodesAndDecodes) {
  const FileInfo info{"PLAYER5.RST", 123456, true, 01234567};
  const auto bytes = EncodeFileInfo(info);
  // The expected 29 bytes are 11 of name, its NUL, 16 of "123456 1234567 0" and the closing NUL;
  // the mtime literal is octal and is printed with %o.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("PLAYER5.RST\0" "123456 1234567 0\0", 29));
  const auto back = DecodeFileInfo(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "PLAYER5.RST");
  EXPECT_EQ(back->size, 123456u);
  EXPECT_TRUE(back->size_known);
  EXPECT_EQ(back->mtime, 01234567u);
}

TEST(FileInfoTest, OptionalFieldsAndMalformedInput) {
  const std::string name_only("a.txt\0\0", 7);
  const auto a = DecodeFileInfo(std::span(reinterpret_cast<const uint8_t*>(name_only.data()), name_only.size()));
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->size_known);
  const std::string no_nul = "a.txt";
  EXPECT_FALSE(DecodeFileInfo(std::span(reinterpret_cast<const uint8_t*>(no_nul.data()), no_nul.size())));
  // No NUL follows "77", so the fields run to the end of the data, and the size still parses.
  const std::string unterminated("x\0" "77", 4);
  const auto b = DecodeFileInfo(std::span(reinterpret_cast<const uint8_t*>(unterminated.data()), unterminated.size()));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size, 77u);
}

}  // namespace
}  // namespace ky::zmodem
