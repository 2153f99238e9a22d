#pragma once
// One registry file opened for reading and writing under an flock: shared
// while it is only read, exclusive around a read-modify-write, so that nodes
// sharing the registry never see or write half a record. Every failure is
// fatal: a RuntimeError with the DOS error number and the place.
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"

namespace ky {

class LockedFile {
 public:
  enum class Lock { kShared, kExclusive };

  // Opens the existing file (DOS-style name) and waits for the lock as the
  // program's LockWait says.
  // `place` names the operation in error messages ("ReadPlayerNames").
  LockedFile(std::string_view name, Lock lock, std::string_view place);
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  LockedFile(LockedFile&& other) noexcept = default;
  LockedFile& operator=(LockedFile&&) = delete;

  // The whole file, which must be exactly `size` bytes long (error 100
  // otherwise): a record is never taken from a file of the wrong size.
  std::string ReadRecord(size_t size, std::string_view place) const;
  // Writes the record at offset 0; a write that fails midway leaves the
  // record that was there before.
  void WriteRecord(std::string_view bytes, std::string_view place) const;

 private:
  std::string name_;
  Descriptor fd_;
};

// Creates the file with `bytes` as its contents unless a file of that name
// exists. Other nodes see either no file or the whole record, never a part.
// True when this call created it.
bool CreateFileIfMissing(std::string_view name, std::string_view bytes, std::string_view place);

// "ReadPlayerNames, PUSER1.DAT": the place of an error on a file.
std::string PlaceOn(std::string_view place, std::string_view name);

}  // namespace ky
