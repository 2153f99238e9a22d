#include "registry/registry_files.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"
#include "registry/file_names.h"

namespace ky {

namespace {

constexpr std::string_view kReadNames = "ReadPlayerNames";
constexpr std::string_view kReadOptions = "ReadPlayerOptions";
constexpr std::string_view kWriteNames = "WritePlayerNames";
constexpr std::string_view kWriteOptions = "WritePlayerOptions";
constexpr std::string_view kCreateNames = "CreatePlayerNames";
constexpr std::string_view kCreateOptions = "CreatePlayerOptions";

PlayerNameRecord ReadNamesFrom(const LockedFile& file) {
  return *DecodePlayerNames(file.ReadRecord(kPlayerNameRecordSize, kReadNames));
}

PlayerOptionRecord ReadOptionsFrom(const LockedFile& file) {
  return *DecodePlayerOptions(file.ReadRecord(kPlayerOptionRecordSize, kReadOptions));
}

}  // namespace

PlayerNameRecord ReadPlayerNames(int game) {
  return ReadNamesFrom(LockedFile(PlayerNameFileName(game), LockedFile::Lock::kShared, kReadNames));
}

PlayerOptionRecord ReadPlayerOptions(int game) {
  return ReadOptionsFrom(LockedFile(PlayerOptionFileName(game), LockedFile::Lock::kShared, kReadOptions));
}

void UpdatePlayerNames(int game, const std::function<void(PlayerNameRecord&)>& change) {
  const LockedFile file(PlayerNameFileName(game), LockedFile::Lock::kExclusive, kReadNames);
  PlayerNameRecord record = ReadNamesFrom(file);
  change(record);
  file.WriteRecord(EncodePlayerNames(record), kWriteNames);
}

void UpdatePlayerOptions(int game, const std::function<void(PlayerOptionRecord&)>& change) {
  const LockedFile file(PlayerOptionFileName(game), LockedFile::Lock::kExclusive, kReadOptions);
  PlayerOptionRecord record = ReadOptionsFrom(file);
  change(record);
  file.WriteRecord(EncodePlayerOptions(record), kWriteOptions);
}

bool EnsurePlayerOptionFile(int game) {
  const std::string name = PlayerOptionFileName(game);
  if (FileExists(name)) return false;
  return CreateFileIfMissing(name, EncodePlayerOptions(DefaultPlayerOptions()), kCreateOptions);
}

bool EnsurePlayerNameFile(int game, const std::function<void()>& announce) {
  const std::string name = PlayerNameFileName(game);
  if (Descriptor(open(LocatePath(name).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)).Valid()) return false;
  // Only a missing file is made anew; truncating one that merely cannot be
  // opened would throw its players away.
  if (errno != ENOENT) throw RuntimeError(IoErrorFromErrno(errno), PlaceOn(kReadNames, name));
  announce();
  return CreateFileIfMissing(name, EncodePlayerNames(DefaultPlayerNames()), kCreateNames);
}

GameRecords EnsureAndReadGame(int game, const std::function<void()>& announce) {
  GameRecords records;
  EnsurePlayerOptionFile(game);
  records.options = ReadPlayerOptions(game);
  EnsurePlayerNameFile(game, announce);
  records.names = ReadPlayerNames(game);
  return records;
}

HeldGame::HeldGame(int game, const std::function<void()>& announce) {
  EnsurePlayerOptionFile(game);
  options_file_.emplace(PlayerOptionFileName(game), LockedFile::Lock::kExclusive, kReadOptions);
  records.options = ReadOptionsFrom(*options_file_);
  EnsurePlayerNameFile(game, announce);
  names_file_.emplace(PlayerNameFileName(game), LockedFile::Lock::kExclusive, kReadNames);
  records.names = ReadNamesFrom(*names_file_);
}

void HeldGame::WriteBack() const {
  options_file_->WriteRecord(EncodePlayerOptions(records.options), kWriteOptions);
  names_file_->WriteRecord(EncodePlayerNames(records.names), kWriteNames);
}

}  // namespace ky
