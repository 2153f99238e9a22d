#include "platform/files/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace ky {

std::string WithSlashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `component` ignoring ASCII case, or "".
std::string FindIgnoringCase(const std::string& dir, const std::string& component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (dirent* entry = readdir(d)) {
    if (strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string LocatePath(std::string_view name) {
  const std::string path = WithSlashes(name);
  std::string result;
  if (!path.empty() && path[0] == '/') result = "/";
  bool matching = true;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    const std::string dir = result;
    const std::string joined = dir.empty() ? component : (dir.back() == '/' ? dir + component : dir + "/" + component);
    if (matching && component != "." && component != ".." && !Exists(joined)) {
      const std::string other = FindIgnoringCase(dir, component);
      if (!other.empty()) {
        result = dir.empty() ? other : (dir.back() == '/' ? dir + other : dir + "/" + other);
        continue;
      }
      matching = false;
    }
    result = joined;
  }
  return result;
}

}  // namespace ky
