#pragma once
// What kymon tells a user whom the board's nodes would not have: the
// folder they are served in and the group whose members may watch them.
#include <string>

namespace ky {

// kymon's exit status when the nodes are not the user's to watch.
inline constexpr int kNotYoursToWatch = 3;

// The sentence for the monitor folder of the working directory, naming the
// folder (as an absolute path) and the board directory's group; when that
// directory is not set-group-ID, also what the sysop must do for the group.
std::string NotYoursToWatch();

}  // namespace ky
