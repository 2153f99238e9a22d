/*
 * Reads the files to send and stores a received one. DiskFileSource walks its path list once, each
 * OpenNext closing the previous file, and serves Read from a 64 KiB read-ahead window.
 * DiskFileStore gathers incoming data into 64 KiB writes to a staged file and starts a background
 * sync once a MiB has been written since the last one. Commit flushes, finishes the sync and
 * replaces the target, in that order; a failure or Discard abandons the staged file.
 * StatusForErrno turns errno values into DOS-style codes.
 */
#include "zmodem/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/dos_path.h"

namespace ky::zmodem {
namespace {

constexpr size_t kChunk = 65536;
constexpr uint64_t kSyncStep = 1u << 20;

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A missing entry counts as a missing path when writing and as a missing file when reading;
// unlisted errors become a generic device write or read error.
uint32_t StatusForErrno(int error, bool writing) {
  switch (error) {
    case ENOENT: return writing ? kStatusPathNotFound : kStatusFileDoesNotExist;
    case ENOTDIR: return kStatusPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kStatusAccessDenied;
    case EMFILE: case ENFILE: return kStatusTooManyOpenFiles;
    case ENOSPC: case EDQUOT: case EFBIG: return kStatusDiskFull;
    case ENOMEM: return kStatusOutOfMemory;
    default: return writing ? kStatusDeviceWriteError : kStatusDeviceReadError;
  }
}

DiskFileSource::DiskFileSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}

DiskFileSource::~DiskFileSource() { Close(); }

void DiskFileSource::Close() {
  fd_.Reset();
  ahead_.clear();
}

FileSource::Next DiskFileSource::OpenNext(FileInfo& info, uint32_t& status) {
  Close();
  if (next_ >= paths_.size()) return Next::kNone;
  // next_ advances even when the open fails, so a failed path is reported once and the following
  // call moves on.
  const std::string path = LocatePath(paths_[next_++]);
  info = FileInfo{};
  info.name = BaseName(WithSlashes(path));
  fd_.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  if (!fd_.Valid() || fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > UINT32_MAX) {
    // Not a plain file, or too large for Zmodem's 32-bit positions.
    status = !fd_.Valid() ? StatusForErrno(errno, false) : kStatusAccessDenied;
    Close();
    return Next::kFailed;
  }
  info.size = static_cast<uint32_t>(st.st_size);
  info.size_known = true;
  info.mtime = static_cast<uint32_t>(st.st_mtime);
  return Next::kOpened;
}

long DiskFileSource::Read(uint32_t offset, std::span<uint8_t> out, uint32_t& status) {
  if (!fd_.Valid()) return 0;
  // The window is refilled from `offset` when the request starts before it or runs past its end.
  // With a window of 0 to 65536, a read of 1024 bytes at 65000 refills from 65000. At the end of
  // the file the window comes back empty and Read returns 0.
  if (offset < ahead_offset_ || offset + out.size() > ahead_offset_ + ahead_.size()) {
    ahead_.resize(kChunk);
    const ssize_t got = ReadUpToAt(fd_.Get(), ahead_, offset);
    if (got < 0) {
      status = StatusForErrno(errno, false);
      ahead_.clear();
      return -1;
    }
    ahead_.resize(static_cast<size_t>(got));
    ahead_offset_ = offset;
  }
  const size_t from = offset - ahead_offset_;
  const size_t n = std::min(out.size(), ahead_.size() - from);
  std::memcpy(out.data(), ahead_.data() + from, n);
  return static_cast<long>(n);
}

DiskFileStore::DiskFileStore(std::string target) : target_(LocatePath(target)) {}

DiskFileStore::~DiskFileStore() { Discard(); }

uint32_t DiskFileStore::Open(const FileInfo&) {
  // Any staged file still open is discarded first; the offered info is not used, so the located
  // target is the only path written.
  Discard();
  if (const int err = file_.Begin(target_); err != 0) return StatusForErrno(err, true);
  buffer_.reserve(kChunk);
  written_ = synced_ = 0;
  return kStatusOk;
}

uint32_t DiskFileStore::Flush() {
  if (const int err = WriteAll(file_.Fd(), buffer_); err != 0) return StatusForErrno(err, true);
  written_ += buffer_.size();
  buffer_.clear();
  // The data goes to the disk while the rest arrives, so that the sync
  // before the file takes its target's place finds little left.
  if (written_ - synced_ >= kSyncStep && sync_.Start(file_.Fd())) synced_ = written_;
  return kStatusOk;
}

uint32_t DiskFileStore::Write(std::span<const uint8_t> bytes) {
  if (!file_.Active()) return kStatusFileNotOpen;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return buffer_.size() >= kChunk ? Flush() : kStatusOk;
}

uint32_t DiskFileStore::Commit() {
  if (!file_.Active()) return kStatusFileNotOpen;
  // Each step runs only if the ones before succeeded, and the staged file is discarded either way.
  // The target is therefore replaced only after its data is flushed and synced, and the first
  // failure is returned.
  uint32_t failed = Flush();
  if (failed == kStatusOk) {
    if (const int err = sync_.Finish(); err != 0) failed = StatusForErrno(err, true);
  }
  if (failed == kStatusOk) {
    if (const int err = file_.Replace(); err != 0) failed = StatusForErrno(err, true);
  }
  Discard();
  return failed;
}

void DiskFileStore::Discard() {
  static_cast<void>(sync_.Finish());
  file_.Abandon();
  buffer_.clear();
}

}  // namespace ky::zmodem
