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
#include "monitor/node_list.h"
#include "monitor/usage.h"

namespace {

constexpr int kAnswerTimeoutMs = 2000;

int Usage() {
  std::fputs(ky::kKymonInfo.usage.data(), stderr);
  return 2;
}

int PrintLog() {
  std::FILE* log = std::fopen(ky::kDoorLogName, "rb");
  if (log == nullptr) {
    std::fprintf(stderr, "kymon: %s: %s\n", ky::kDoorLogName, std::strerror(errno));
    return 1;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) std::fwrite(buffer, 1, n, stdout);
  std::fclose(log);
  return 0;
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
  if (args.empty()) {
    ky::ListNodes(stdout, kAnswerTimeoutMs);
    return 0;
  }
  if (args[0] == "--log") return PrintLog();
  std::string ending;
  const int code = ky::AttachToNode(args[0], ending);
  // The terminal is given back by now.
  if (!ending.empty()) std::fprintf(code == 0 ? stdout : stderr, "%s\n", ending.c_str());
  return code;
}
