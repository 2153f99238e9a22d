#include "registry/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/dos_path.h"
#include "platform/files/staged_file.h"
#include "platform/process/runtime_error.h"
#include "registry/lock_wait.h"

namespace ky {

namespace {

[[noreturn]] void FailWithErrno(int err, std::string_view place, std::string_view name) {
  throw RuntimeError(IoErrorFromErrno(err), PlaceOn(place, name));
}

}  // namespace

std::string PlaceOn(std::string_view place, std::string_view name) {
  return std::string(place) + ", " + std::string(name);
}

// Closing the descriptor lets go of the lock.
LockedFile::LockedFile(std::string_view name, Lock lock, std::string_view place)
    : name_(name), fd_(open(LocatePath(name).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
  if (!fd_.Valid()) FailWithErrno(errno, place, name_);
  struct stat st{};
  if (fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode)) throw RuntimeError(kAccessDenied, PlaceOn(place, name_));
  // A wait that ends the program's work throws; the descriptor closes on the way out.
  if (const int err = TakeLock(fd_.Get(), lock == Lock::kShared ? LOCK_SH : LOCK_EX); err != 0) {
    FailWithErrno(err, place, name_);
  }
}

std::string LockedFile::ReadRecord(size_t size, std::string_view place) const {
  struct stat st{};
  if (fstat(fd_.Get(), &st) != 0) FailWithErrno(errno, place, name_);
  // Bytes after the record (an editor's trailing newline) are not ours: the
  // record is read from the front and written back in place, leaving them be.
  if (static_cast<size_t>(st.st_size) < size) throw RuntimeError(kReadBeyondEnd, PlaceOn(place, name_));
  std::string bytes(size, '\0');
  const ssize_t got = ReadUpToAt(fd_.Get(), bytes, 0);
  if (got < 0) FailWithErrno(errno, place, name_);
  if (static_cast<size_t>(got) < size) throw RuntimeError(kReadBeyondEnd, PlaceOn(place, name_));
  return bytes;
}

void LockedFile::WriteRecord(std::string_view bytes, std::string_view place) const {
  // A full disk or a file-size limit can stop the write midway. The record
  // as it stood is put back then, over the part that went in, so the file
  // holds one whole record, never the front of the new one on the old one.
  std::string old(bytes.size(), '\0');
  const ssize_t got = ReadUpToAt(fd_.Get(), old, 0);
  if (got < 0) FailWithErrno(errno, place, name_);
  old.resize(static_cast<size_t>(got));
  const int err = WriteAllAt(fd_.Get(), bytes, 0);
  if (err == 0) return;
  // Where the new bytes went in, the old ones go in again, so this write
  // stops where the first did; its own failure adds nothing to report.
  static_cast<void>(WriteAllAt(fd_.Get(), old, 0));
  FailWithErrno(err, place, name_);
}

bool CreateFileIfMissing(std::string_view name, std::string_view bytes, std::string_view place) {
  // The record is written in full beside its file and given the name in one
  // step, which never replaces a file another node made meanwhile.
  StagedFile file;
  int err = file.Begin(LocatePath(name));
  if (err == 0) err = WriteAll(file.Fd(), bytes);
  if (err == 0) err = file.CreateIfMissing();
  if (err == 0) return true;
  if (err == EEXIST) return false;
  FailWithErrno(err, place, name);
}

}  // namespace ky
