/*
 * Creates and checks the board's socket folder, lists the node names whose sockets are in it, and
 * connects to one node's socket. PrepareMonitorFolder reads the board directory's set-group-ID bit
 * to choose between the door user's private mode and group mode. The access it returns carries the
 * door's uid and the sysops' group that MayWatch judges peers by. Listing and connecting both use
 * socket names built from the same suffix, relative to the working directory.
 */
#include "monitor/monitor_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/descriptor.h"

namespace ky {

namespace {

constexpr const char* kSocketSuffix = ".sock";
// How often a full queue of connections is tried again.
constexpr int kConnectRetryMs = 20;

// Empty text is not a number; the sort adds a length cap so that stol cannot overflow.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string NodeSocketPath(const std::string& node) { return std::string(kMonitorFolder) + "/" + node + kSocketSuffix; }

MonitorFolder PrepareMonitorFolder() {
  MonitorFolder folder;
  // The effective uid is the owner mkdir gives a new folder, and the owner an existing folder is
  // compared with below.
  folder.access.door_uid = geteuid();
  struct stat board {};
  if (stat(".", &board) != 0) {
    folder.problem = std::string("the board directory: ") + std::strerror(errno);
    return folder;
  }
  folder.access.group_mode = (board.st_mode & S_ISGID) != 0;
  folder.access.group = board.st_gid;
  const mode_t wanted = folder.access.group_mode ? 0770 : 0700;
  // EEXIST is accepted so that a folder already there is checked below instead of being an error.
  if (mkdir(kMonitorFolder, wanted) != 0 && errno != EEXIST) {
    folder.problem = std::string(kMonitorFolder) + ": " + std::strerror(errno);
    return folder;
  }
  struct stat existing {};
  // lstat, not stat, so a symbolic link named like the folder is rejected rather than followed.
  if (lstat(kMonitorFolder, &existing) != 0 || !S_ISDIR(existing.st_mode)) {
    folder.problem = std::string(kMonitorFolder) + " is not a directory";
    return folder;
  }
  if (existing.st_uid == folder.access.door_uid) {
    // The umask may have taken bits away, or the sysop switched modes.
    if ((existing.st_mode & 07777 & ~S_ISGID) != wanted && chmod(kMonitorFolder, wanted | (existing.st_mode & S_ISGID)) != 0) {
      folder.problem = std::string(kMonitorFolder) + ": " + std::strerror(errno);
    }
    // The right owner and mode are not enough in group mode: the folder's group must also be the
    // board directory's.
    if (folder.access.group_mode && existing.st_gid != folder.access.group) {
      folder.problem = std::string(kMonitorFolder) + " is not of the board directory's group";
    }
    return folder;
  }
  // Another user's folder is accepted only when it is exactly 0770 in the board's group, so others
  // have no rights on it.
  const bool shared = folder.access.group_mode && existing.st_gid == folder.access.group &&
                      (existing.st_mode & 0777) == 0770;
  if (!shared) folder.problem = std::string(kMonitorFolder) + " belongs to another user";
  return folder;
}

NodeNames ListNodeNames() {
  NodeNames found;
  std::vector<std::string>& names = found.names;
  DIR* dir = opendir(kMonitorFolder);
  if (dir == nullptr) {
    // A missing folder is an empty list, not an error.
    if (errno != ENOENT) found.error = errno;
    return found;
  }
  const std::string suffix = kSocketSuffix;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Keeps only names longer than the suffix that end in it, so ".", ".." and a bare ".sock" are
    // skipped.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  closedir(dir);
  // Digit names under ten digits sort by value and come first, e.g. "2", "10", "abc"; a longer
  // digit string sorts as text among the other names.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool a_number = AllDigits(a) && a.size() < 10;
    const bool b_number = AllDigits(b) && b.size() < 10;
    if (a_number != b_number) return a_number;
    if (a_number) return std::stol(a) < std::stol(b);
    return a < b;
  });
  return found;
}

Descriptor ConnectToNode(const std::string& node, const Deadline& deadline) {
  const std::string path = NodeSocketPath(node);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A name with a slash is not one node's socket name; it gets the same errno as a path too long
  // to fit sun_path with its terminating NUL.
  if (path.size() >= sizeof address.sun_path || node.find('/') != std::string::npos) {
    errno = ENAMETOOLONG;
    return Descriptor();
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking: a node whose queue of connections is full refuses at
  // once (EAGAIN) instead of holding us until it accepts.
  Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return fd;
  for (;;) {
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    // EAGAIN with time left is retried every kConnectRetryMs; once the deadline is gone it becomes
    // ETIMEDOUT, and any other error is returned as it is.
    if (error != EAGAIN || deadline.LeftMs() == 0) {
      fd.Reset();
      errno = error == EAGAIN ? ETIMEDOUT : error;
      return fd;
    }
    deadline.Sleep(kConnectRetryMs);
  }
  // Back to blocking once connected; errno is saved across Reset so the caller sees the fcntl
  // failure.
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    fd.Reset();
    errno = error;
  }
  return fd;
}

}  // namespace ky
