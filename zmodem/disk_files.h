#pragma once
// The files of a session on disk: the files to send, read by offset, and
// the one path a received file is stored at. A received file is written to
// a staged file beside its target (unnamed where the file system allows) and
// takes the target's place only when it arrived whole, so a failed transfer
// leaves the previous file as it was, and it is on the disk (synced) before
// it takes the target's place. The name the other side announces is never
// used as a path.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/background_sync.h"
#include "platform/files/descriptor.h"
#include "platform/files/staged_file.h"
#include "zmodem/engine.h"

namespace ky::zmodem {

class DiskFileSource final : public FileSource {
 public:
  explicit DiskFileSource(std::vector<std::string> paths);
  ~DiskFileSource() override;
  DiskFileSource(const DiskFileSource&) = delete;
  DiskFileSource& operator=(const DiskFileSource&) = delete;

  Next OpenNext(FileInfo& info, uint32_t& status) override;
  long Read(uint32_t offset, std::span<uint8_t> out, uint32_t& status) override;

 private:
  void Close();
  std::vector<std::string> paths_;
  size_t next_ = 0;
  Descriptor fd_;
  std::vector<uint8_t> ahead_;  // read-ahead window starting at ahead_offset_
  uint32_t ahead_offset_ = 0;
};

class DiskFileStore final : public FileStore {
 public:
  // `target` is located like every other file of the programs (DOS-style,
  // letter case of an existing file ignored).
  explicit DiskFileStore(std::string target);
  ~DiskFileStore() override;
  DiskFileStore(const DiskFileStore&) = delete;
  DiskFileStore& operator=(const DiskFileStore&) = delete;

  uint32_t Open(const FileInfo& offered) override;
  uint32_t Write(std::span<const uint8_t> bytes) override;
  uint32_t Commit() override;
  void Discard() override;

  const std::string& target() const { return target_; }

 private:
  uint32_t Flush();
  std::string target_;
  StagedFile file_;
  BackgroundSync sync_;  // of file_, whose descriptor outlives it
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
  uint64_t synced_ = 0;  // covered by a sync started so far
};

// A DOS-style status code for an errno value of a file operation.
uint32_t StatusForErrno(int error, bool writing);

}  // namespace ky::zmodem
