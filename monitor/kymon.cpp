// kymon: the sysop's monitor. Lists the running door nodes of a board,
// attaches the terminal to one, or prints the board's door log.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "monitor/attach_session.h"
#include "monitor/door_log_name.h"
#include "monitor/monitor_folder.h"
#include "monitor/node_list.h"
#include "monitor/usage.h"
#include "monitor/watch_rights.h"

namespace {

// The longest kymon waits on any one node: to connect, and for its answer.
constexpr int kAnswerTimeoutMs = 2000;

int Usage() {
  std::fputs(ky::kKymonInfo.usage.data(), stderr);
  return 2;
}

// The standard output's end: a write that failed (a full disk, a closed
// pipe) is an error like any other.
int Finish(const char* what) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "kymon: %s: cannot be written: %s\n", what, std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

int PrintLog() {
  std::FILE* log = std::fopen(ky::kDoorLogName, "rb");
  if (log == nullptr) {
    std::fprintf(stderr, "kymon: %s: %s\n", ky::kDoorLogName, std::strerror(errno));
    return 1;
  }
  char buffer[65536];
  size_t n;
  bool written = true;
  while (written && (n = std::fread(buffer, 1, sizeof buffer, log)) > 0) {
    written = std::fwrite(buffer, 1, n, stdout) == n;
  }
  const bool read_failed = std::ferror(log) != 0;
  std::fclose(log);
  if (read_failed) {
    std::fprintf(stderr, "kymon: %s: cannot be read\n", ky::kDoorLogName);
    return 1;
  }
  return Finish("the log");
}

int PrintList() {
  const ky::NodeListing listing = ky::ListNodes(ky::DefaultClock(), kAnswerTimeoutMs);
  if (listing.folder_error == EACCES || (listing.refused > 0 && listing.live == 0)) {
    std::fputs(listing.text.c_str(), stdout);
    const int written = Finish("the list");
    std::fprintf(stderr, "%s\n", ky::NotYoursToWatch().c_str());
    return written != 0 ? written : ky::kNotYoursToWatch;
  }
  if (listing.folder_error != 0) {
    std::fprintf(stderr, "kymon: %s: %s\n", ky::kMonitorFolder, std::strerror(listing.folder_error));
    return 1;
  }
  std::fputs(listing.text.c_str(), stdout);
  return Finish("the list");
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kKymonInfo)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "-C") {
    if (chdir(args[1].c_str()) != 0) {
      std::fprintf(stderr, "kymon: %s: %s\n", args[1].c_str(), std::strerror(errno));
      return 1;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() > 1 || (!args.empty() && (args[0].empty() || args[0][0] == '-') && args[0] != "--log")) return Usage();
  if (args.empty()) return PrintList();
  if (args[0] == "--log") return PrintLog();
  std::string ending;
  const int code = ky::AttachToNode(args[0], ky::Deadline(ky::DefaultClock(), kAnswerTimeoutMs), ending);
  // The terminal is given back by now.
  if (!ending.empty()) std::fprintf(code == 0 ? stdout : stderr, "%s\n", ending.c_str());
  return code;
}
