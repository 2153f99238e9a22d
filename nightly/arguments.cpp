/*
 * Reads NITEJOB's two parameters, the player count that starts a game and the tolerated run of
 * missed nights, and gives the warning lines used when the count is invalid.
 */
#include "nightly/arguments.h"

#include "platform/text/text_helpers.h"

namespace ky {

NightlyArguments ParseNightlyArguments(const std::vector<std::string>& args) {
  NightlyArguments parsed;
  if (!args.empty()) {
    parsed.start_threshold = DigitsToInt(args[0]);
    // Counts above 11 are cut to 11, for example 15 becomes 11; counts below 1 become 9 and are
    // flagged so the caller prints InvalidThresholdLines. The second parameter is taken as it
    // comes.
    if (parsed.start_threshold > 11) parsed.start_threshold = 11;
    if (parsed.start_threshold < 1) {
      parsed.start_threshold = 9;
      parsed.threshold_invalid = true;
    }
  }
  if (args.size() >= 2) parsed.inactivity_limit = DigitsToInt(args[1]);
  return parsed;
}

const std::vector<std::string>& InvalidThresholdLines() {
  static const std::vector<std::string> lines = {
      "Invalid first PARAMETER.  Assuming game player count of 9.",
      "Remember : NITEJOB X Y",
      "Where X is a number from 1 to 11 of how many players are needed before the",
      "game starts running.  Keep this file (NITEJOB.EXE) in your event so it runs",
      "every night.  Parameter Y is inactivity counter, check history.doc for more",
      "info.",
  };
  return lines;
}

}  // namespace ky
