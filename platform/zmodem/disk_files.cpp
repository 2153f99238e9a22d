#include "platform/zmodem/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/dos_path.h"

namespace ky::zmodem {
namespace {

constexpr size_t kChunk = 65536;
constexpr uint64_t kWritebackStep = 4u << 20;

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t StatusForErrno(int error, bool writing) {
  switch (error) {
    case ENOENT: return writing ? 3 : kStatusFileDoesNotExist;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kStatusAccessDenied;
    case EMFILE: case ENFILE: return 4;
    case ENOSPC: case EDQUOT: case EFBIG: return kStatusDiskFull;
    case ENOMEM: return kStatusOutOfMemory;
    default: return writing ? kStatusDeviceWriteError : 161;
  }
}

DiskFileSource::DiskFileSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}

DiskFileSource::~DiskFileSource() { Close(); }

void DiskFileSource::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ahead_.clear();
}

FileSource::Next DiskFileSource::OpenNext(FileInfo& info, uint32_t& status) {
  Close();
  if (next_ >= paths_.size()) return Next::kNone;
  const std::string path = LocatePath(paths_[next_++]);
  info = FileInfo{};
  info.name = BaseName(WithSlashes(path));
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > UINT32_MAX) {
    // Not a plain file, or too large for Zmodem's 32-bit positions.
    status = fd_ < 0 ? StatusForErrno(errno, false) : kStatusAccessDenied;
    Close();
    return Next::kFailed;
  }
  info.size = static_cast<uint32_t>(st.st_size);
  info.size_known = true;
  info.mtime = static_cast<uint32_t>(st.st_mtime);
  return Next::kOpened;
}

long DiskFileSource::Read(uint32_t offset, std::span<uint8_t> out, uint32_t& status) {
  if (fd_ < 0) return 0;
  if (offset < ahead_offset_ || offset + out.size() > ahead_offset_ + ahead_.size()) {
    ahead_.resize(kChunk);
    ssize_t got;
    do {
      got = pread(fd_, ahead_.data(), kChunk, offset);
    } while (got < 0 && errno == EINTR);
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
  Discard();
  std::string pattern = target_ + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return StatusForErrno(errno, true);
  temp_ = pattern;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  buffer_.clear();
  buffer_.reserve(kChunk);
  written_ = synced_ = 0;
  return 0;
}

uint32_t DiskFileStore::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return StatusForErrno(n < 0 ? errno : ENOSPC, true);
    done += static_cast<size_t>(n);
  }
  written_ += buffer_.size();
  buffer_.clear();
  if (written_ - synced_ >= kWritebackStep) {
    // Start the disk writes now, so that the sync at the end finds little left.
    sync_file_range(fd_, static_cast<off_t>(synced_), static_cast<off_t>(written_ - synced_), SYNC_FILE_RANGE_WRITE);
    synced_ = written_;
  }
  return 0;
}

uint32_t DiskFileStore::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return 103;  // "File not open"
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return buffer_.size() >= kChunk ? Flush() : 0;
}

uint32_t DiskFileStore::Commit() {
  if (fd_ < 0) return 103;
  uint32_t failed = Flush();
  if (failed == 0 && fsync(fd_) != 0) failed = StatusForErrno(errno, true);
  if (close(fd_) != 0 && failed == 0) failed = StatusForErrno(errno, true);
  fd_ = -1;
  if (failed == 0 && rename(temp_.c_str(), target_.c_str()) != 0) failed = StatusForErrno(errno, true);
  if (failed != 0) unlink(temp_.c_str());
  temp_.clear();
  return failed;
}

void DiskFileStore::Discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

}  // namespace ky::zmodem
