/*
 * Pins the byte layout of the two per-game registry records and the name rules built on them. A
 * name record is 11 slots of 31 bytes, a length byte then 30 text bytes, 341 in all; an option
 * record is 11 slots of 34 bytes, three one-byte fields then an alias laid out like a name, 374 in
 * all. Decoding accepts only the exact length, ignores bytes past each text's length and clamps a
 * length above 30; encoding cuts longer text to 30. FindEmpire gives the 1-based slot of the first
 * exact match, or 12, and never matches a reserved placeholder.
 */
#include "registry/records.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

// Covers an empty name, a full 30-character one, both placeholders and bytes above 0x7f.
PlayerNameRecord SampleNames() {
  PlayerNameRecord record = DefaultPlayerNames();
  record.Names[0] = "Ann Example";
  record.Names[1] = "";
  record.Names[2] = std::string(30, 'Z');
  record.Names[3] = std::string(kComputerOperated);
  record.Names[4] = std::string(kNotInUse);
  record.Names[10] = "\x80\xfe high bytes";
  return record;
}

// Covers the largest byte value 255, a full alias and an all-zero entry.
PlayerOptionRecord SampleOptions() {
  PlayerOptionRecord record = DefaultPlayerOptions();
  record.Entries[0] = {1, 3, 0, "Captain"};
  record.Entries[5] = {2, 255, 7, std::string(30, 'q')};
  record.Entries[10] = {0, 0, 0, ""};
  return record;
}

TEST(RegistryRecords, DefaultsHaveTheFileLayout) {
  const std::string names = EncodePlayerNames(DefaultPlayerNames());
  ASSERT_EQ(names.size(), 341u);
  for (int m = 0; m < 11; ++m) {
    // Each slot starts with length 13 followed by the 13 characters of the default name.
    EXPECT_EQ(names.substr(m * 31, 14), "\x0dNO PLAYER YET") << m;
  }
  const std::string options = EncodePlayerOptions(DefaultPlayerOptions());
  ASSERT_EQ(options.size(), 374u);
  for (int m = 0; m < 11; ++m) {
    // Three zero fields, then length 12 and the 12 characters of the default alias.
    EXPECT_EQ(options.substr(m * 34, 16), std::string("\0\0\0\x0cNO ALIAS YET", 16)) << m;
  }
}

TEST(RegistryRecords, FieldsSitAtTheirOffsets) {
  const std::string options = EncodePlayerOptions(SampleOptions());
  // Slot 5 starts at 5 * 34 = 170; byte 3 there is the alias length 30.
  EXPECT_EQ(options[5 * 34 + 0], '\x02');
  EXPECT_EQ(options[5 * 34 + 1], '\xff');
  EXPECT_EQ(options[5 * 34 + 2], '\x07');
  EXPECT_EQ(options[5 * 34 + 3], '\x1e');
  const std::string names = EncodePlayerNames(SampleNames());
  // The empty name in slot 1 is just a zero length byte at offset 31.
  EXPECT_EQ(names.substr(31, 1), std::string(1, '\0'));
  EXPECT_EQ(names.substr(62, 31), "\x1e" + std::string(30, 'Z'));
}

TEST(RegistryRecords, RoundTrip) {
  EXPECT_EQ(DecodePlayerNames(EncodePlayerNames(SampleNames())), SampleNames());
  EXPECT_EQ(DecodePlayerOptions(EncodePlayerOptions(SampleOptions())), SampleOptions());
  EXPECT_EQ(DecodePlayerNames(EncodePlayerNames(DefaultPlayerNames())), DefaultPlayerNames());
  EXPECT_EQ(DecodePlayerOptions(EncodePlayerOptions(DefaultPlayerOptions())), DefaultPlayerOptions());
}

TEST(RegistryRecords, EveryOtherLengthIsRejected) {
  const std::string names = EncodePlayerNames(SampleNames());
  const std::string options = EncodePlayerOptions(SampleOptions());
  // Every shorter length and one byte more are refused; longer files are handled by the file
  // layer, not here.
  for (size_t length = 0; length < names.size(); ++length) {
    EXPECT_FALSE(DecodePlayerNames(names.substr(0, length))) << length;
  }
  for (size_t length = 0; length < options.size(); ++length) {
    EXPECT_FALSE(DecodePlayerOptions(options.substr(0, length))) << length;
  }
  EXPECT_FALSE(DecodePlayerNames(names + '\0'));
  EXPECT_FALSE(DecodePlayerOptions(options + '\0'));
}

TEST(RegistryRecords, BytesAfterTheTextAreIgnored) {
  std::string names = EncodePlayerNames(SampleNames());
  std::string options = EncodePlayerOptions(SampleOptions());
  // Fill every byte past each text's length with junk.
  for (int m = 0; m < 11; ++m) {
    const size_t field = m * 31;
    // From just past the stored text (slot start + 1 + length) up to the slot's 31st byte.
    for (size_t i = field + 1 + static_cast<uint8_t>(names[field]); i < field + 31; ++i) names[i] = '#';
    const size_t alias = m * 34 + 3;
    for (size_t i = alias + 1 + static_cast<uint8_t>(options[alias]); i < alias + 31; ++i) options[i] = '#';
  }
  EXPECT_EQ(DecodePlayerNames(names), SampleNames());
  EXPECT_EQ(DecodePlayerOptions(options), SampleOptions());
}

TEST(RegistryRecords, LengthByteAboveCapacityReadsTheCapacity) {
  std::string names = EncodePlayerNames(DefaultPlayerNames());
  // A length of 200 is read as 30, so the name is the 13 text bytes plus the 17 zero bytes that
  // pad the slot.
  names[0] = '\xc8';
  EXPECT_EQ(DecodePlayerNames(names)->Names[0], std::string("NO PLAYER YET") + std::string(17, '\0'));
  EXPECT_EQ(DecodePlayerNames(names)->Names[1], kNoPlayerYet);
}

TEST(RegistryRecords, LongTextsAreCutWhenWritten) {
  PlayerNameRecord record = DefaultPlayerNames();
  record.Names[0] = std::string(39, 'x');
  // 39 characters go in as 30.
  EXPECT_EQ(DecodePlayerNames(EncodePlayerNames(record))->Names[0], std::string(30, 'x'));
}

TEST(FindEmpire, FirstExactMatchOr12) {
  PlayerNameRecord record = DefaultPlayerNames();
  // Defaults hold only placeholders, so no caller, not even an empty one, matches.
  EXPECT_EQ(FindEmpire(record, "Ann Example"), 12);
  EXPECT_EQ(FindEmpire(record, ""), 12);
  record.Names[2] = "Ann Example";
  record.Names[6] = "Ann Example";
  record.Names[8] = std::string(30, 'L');
  struct {
    std::string caller;
    int16_t empire;
  } cases[] = {
      {"Ann Example", 3},               // first of slots 3 and 7
      {"ann example", 12},              // case counts
      {"Ann Example ", 12},             // so do blanks
      {"Ann", 12},                      // no prefix match
      {std::string(39, 'L'), 9},        // compared as stored: cut to 30
      {std::string(30, 'L'), 9},
      {std::string(29, 'L'), 12},
      {std::string(kNoPlayerYet), 12},  // the name entries hold no identity
  };
  // The caller is cut to 30 before comparing: 39 L's become 30 and match slot 9, while 29 L's
  // match nothing.
  for (const auto& c : cases) EXPECT_EQ(FindEmpire(record, c.caller), c.empire) << c.caller;
}

TEST(IsReservedName, ThePlaceholderEntriesInAnyCaseNeverOwnAnEmpire) {
  struct {
    std::string caller;
    bool reserved;
  } cases[] = {
      {"NO PLAYER YET", true},
      {"COMPUTER OPERATED", true},
      {"NOT IN USE", true},
      {"no player yet", true},
      {"Computer Operated", true},
      {"nOT iN uSE", true},
      {"NOT IN USE   ", true},
      {"NO PLAYER YET\t", true},
      {"NO PLAYER YET" + std::string(20, ' ') + "X", true},  // stored cut to 30 characters
      {" NOT IN USE", false},
      {"NOT  IN USE", false},
      {"NOT IN USER", false},
      {"NOT IN US", false},
      {"NO ALIAS YET", false},
      {"COMPUTER", false},
      {"", false},
      {"Ann Example", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReservedName(c.caller), c.reserved) << c.caller;
    // A reserved name is found nowhere, even where a free, computer-run or
    // excluded empire holds it; any other name is found where it stands.
    PlayerNameRecord record = DefaultPlayerNames();
    record.Names[3] = std::string(kComputerOperated);
    record.Names[4] = std::string(kNotInUse);
    // Stored in slot 10, cut to capacity, so any non-reserved name is found at 10, while a
    // reserved one gives 12 here just as slots 4 and 5 holding placeholders do.
    record.Names[9] = c.caller.substr(0, kNameCapacity);
    // Traced: "NO PLAYER YET" plus 20 blanks and X is 34 long; cut to 30 it is the placeholder and
    // 17 blanks, which count as reserved.
    EXPECT_EQ(FindEmpire(record, c.caller), c.reserved ? 12 : 10) << c.caller;
  }
}

TEST(DisplayName, AliasUnlessUnsetOrSwitchedOff) {
  struct {
    std::string alias;
    bool alias_off;
    std::string shown;
  } cases[] = {
      {"Captain", false, "Captain"},
      {"Captain", true, "Ann Example"},
      {"NO ALIAS YET", false, "Ann Example"},
      {"NO ALIAS YET", true, "Ann Example"},
      {"no alias yet", false, "no alias yet"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // The alias shows unless switched off or exactly "NO ALIAS YET"; that check is case-sensitive,
    // and an empty alias is shown empty.
    EXPECT_EQ(DisplayName("Ann Example", c.alias, c.alias_off), c.shown) << c.alias << c.alias_off;
  }
}

}  // namespace
}  // namespace ky
