#pragma once
// Settings of the registry shared by both programs: the names of the eleven
// races, one per empire slot, each exactly 18 characters padded with blanks.
#include <array>
#include <string_view>

namespace ky {

inline constexpr std::array<std::string_view, 11> FactionNames = {
    "Quelloran Compact ",  //
    "Thassic Veil      ",  //
    "Ombrenni Cartel   ",  //
    "Halvast Syndics   ",  //
    "Iridane Covenant  ",  //
    "Myrrhal Ascendancy",  //
    "Korvath Reach     ",  //
    "Sellune Concord   ",  //
    "Drennic Hegemony  ",  //
    "Ulvari Freeholds  ",  //
    "Paskor Tidewardens",  //
};

constexpr bool AllEighteenWide() {
  for (std::string_view name : FactionNames) {
    if (name.size() != 18) return false;
  }
  return true;
}
static_assert(AllEighteenWide(), "every faction name is 18 characters");

// The faction of empire slot m (1..11).
constexpr std::string_view FactionName(int empire) { return FactionNames[empire - 1]; }

}  // namespace ky
