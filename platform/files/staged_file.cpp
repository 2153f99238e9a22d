#include "platform/files/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace ky {
namespace {

constexpr size_t kSuffixLength = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "TARGET.XXXXXX" with a fresh random suffix.
std::string TempName(const std::string& target) {
  static std::random_device source;
  std::uniform_int_distribution<size_t> pick(0, kSuffixLetters.size() - 1);
  std::string name = target + '.';
  for (size_t i = 0; i < kSuffixLength; ++i) name += kSuffixLetters[pick(source)];
  return name;
}

// A staged file's name for a target named `base`, in any letter case (the
// target is found without regard to case, so its spelling may have changed).
bool IsStagedNameOf(std::string_view entry, std::string_view base) {
  if (entry.size() != base.size() + 1 + kSuffixLength || entry[base.size()] != '.') return false;
  if (strncasecmp(entry.data(), base.data(), base.size()) != 0) return false;
  for (const char c : entry.substr(base.size() + 1)) {
    if (kSuffixLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Removes the staged files of `target` whose writers are gone: a writer
// holds its file's lock from the moment it makes the file.
void RemoveAbandonedFiles(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  const std::string base = BaseOf(target);
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;  // Begin reports what is wrong with the directory
  while (const dirent* entry = readdir(listing)) {
    if (!IsStagedNameOf(entry->d_name, base)) continue;
    const std::string path = directory + '/' + entry->d_name;
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st{};
    if (!file.Valid() || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // someone is writing it
    // A file that cannot be removed stays; the new file takes another name.
    static_cast<void>(unlink(path.c_str()));
  }
  closedir(listing);
}

// Makes "TARGET.XXXXXX" for writing, locked: the descriptor, or nothing with errno set.
Descriptor CreateNamed(const std::string& target, std::string& path) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = TempName(target);
    Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.Valid() && errno == EEXIST) continue;
    if (!fd.Valid()) return fd;
    // Where the file system has no locks, the cleanup of others cannot lock
    // this file either and so leaves it alone.
    static_cast<void>(flock(fd.Get(), LOCK_EX | LOCK_NB));
    return fd;
  }
  errno = EEXIST;
  return Descriptor();
}

// After a name changed in `directory`, the directory itself goes to the disk
// so the change outlives a power loss. The file is in place already whatever
// this says, so there is nothing left to report.
void SyncDirectory(const std::string& directory) {
  const Descriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Valid()) static_cast<void>(fsync(fd.Get()));
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int RenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int HardLink(const char* from, const char* to) { return link(from, to) == 0 ? 0 : errno; }

// What a file system says when it lacks the step asked for (rather than
// refusing this one name).
bool StepUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM; }

}  // namespace

const NoReplaceSteps kSystemNoReplaceSteps{RenameNoReplace, HardLink};

int NameWithoutReplacing(const std::string& from, const std::string& to, const NoReplaceSteps& steps) {
  const int renamed = steps.rename_no_replace(from.c_str(), to.c_str());
  if (!StepUnsupported(renamed)) return renamed;
  // A file system without RENAME_NOREPLACE: a hard link fails just as surely
  // when the name exists. Where neither exists the file is not named at all:
  // a plain rename() would replace a file another node made meanwhile.
  return steps.link(from.c_str(), to.c_str());
}

int StagedFile::Begin(const std::string& target, Form form) {
  Abandon();
  target_ = target;
  RemoveAbandonedFiles(target);
  if (form == Form::kUnnamedWherePossible) {
    Descriptor fd(open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    // Linking it needs its /proc name (or privileges that a door lacks).
    if (fd.Valid() && access(ProcPathOf(fd.Get()).c_str(), F_OK) == 0) {
      // Locked, so the cleanup of others leaves its short-lived name alone.
      static_cast<void>(flock(fd.Get(), LOCK_EX | LOCK_NB));
      fd_ = std::move(fd);
      temp_path_.clear();
      return 0;
    }
    // A file system or kernel without unnamed files: a named one instead.
  }
  Descriptor fd = CreateNamed(target, temp_path_);
  if (!fd.Valid()) {
    temp_path_.clear();
    return errno;
  }
  fd_ = std::move(fd);
  return 0;
}

int StagedFile::Replace() { return Finish(Commit::kReplace); }

int StagedFile::CreateIfMissing() { return Finish(Commit::kCreate); }

// Gives the unnamed file the name `path`: 0 or errno.
int StagedFile::LinkUnnamed(const std::string& path) {
  if (linkat(AT_FDCWD, ProcPathOf(fd_.Get()).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

int StagedFile::Finish(Commit commit) {
  if (!Active()) return EBADF;
  int err = fsync(fd_.Get()) == 0 ? 0 : errno;
  if (err == 0 && Unnamed()) {
    if (commit == Commit::kCreate) {
      err = LinkUnnamed(target_);
    } else {
      // rename() is the one step that replaces a file, and it needs a name to move.
      for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp_path_ = TempName(target_);
        err = LinkUnnamed(temp_path_);
        if (err != EEXIST) break;
      }
      if (err != 0) temp_path_.clear();
    }
  }
  if (err == 0 && !temp_path_.empty()) {
    if (commit == Commit::kReplace) {
      err = rename(temp_path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    } else {
      err = NameWithoutReplacing(temp_path_, target_);
    }
  }
  if (err == 0) SyncDirectory(DirectoryOf(target_));
  Abandon();
  return err;
}

void StagedFile::Abandon() {
  // After a rename the name is the target's, and unlink() finds nothing of ours:
  // the temporary name is only removed while it still exists as ours.
  if (!temp_path_.empty()) {
    struct stat ours{};
    struct stat named{};
    if (fd_.Valid() && fstat(fd_.Get(), &ours) == 0 && stat(temp_path_.c_str(), &named) == 0 &&
        ours.st_dev == named.st_dev && ours.st_ino == named.st_ino) {
      static_cast<void>(unlink(temp_path_.c_str()));
    }
  }
  temp_path_.clear();
  fd_.Reset();
}

}  // namespace ky
