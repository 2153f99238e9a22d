#pragma once
// NITEJOB X Y: X players start a game (default 9, at most 11), Y missed
// nights in a row are tolerated before the computer takes an empire over
// (default 5).
#include <string>
#include <vector>

namespace ky {

struct NightlyArguments {
  int start_threshold = 9;
  int inactivity_limit = 5;
  bool threshold_invalid = false;  // X was below 1 and became 9
};

NightlyArguments ParseNightlyArguments(const std::vector<std::string>& args);

// The six lines written when X was below 1.
const std::vector<std::string>& InvalidThresholdLines();

}  // namespace ky
