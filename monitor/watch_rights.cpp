/*
 * Builds the message kymon prints when nodes refuse a user. It names the monitor folder under the
 * working directory and the board directory's group, and tells the sysop to set the group ID bit
 * when that directory lacks it.
 */
#include "monitor/watch_rights.h"

#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "monitor/monitor_folder.h"

namespace ky {

std::string NotYoursToWatch() {
  char here[PATH_MAX];
  const std::string board = getcwd(here, sizeof here) != nullptr ? here : ".";
  struct stat board_stat {};
  const bool known = stat(".", &board_stat) == 0;
  const group* entry = known ? getgrgid(board_stat.st_gid) : nullptr;
  // The group's name is used if the group database has it, otherwise its number; when stat fails,
  // the sentence reads "the group of the board".
  const std::string group = entry != nullptr ? entry->gr_name : known ? std::to_string(board_stat.st_gid) : "of the board";
  std::string text = "kymon: the nodes in " + board + "/" + kMonitorFolder +
                     " are not yours to watch: ask the sysop to add you to the group " + group;
  // When stat failed, the mode is unknown, so the message takes the shorter ending.
  if (known && (board_stat.st_mode & S_ISGID) == 0) {
    text += " and to make " + board + " set-group-ID (chmod g+s), so that the group may watch them";
  } else {
    text += ", whose members may watch them";
  }
  return text + ".";
}

}  // namespace ky
