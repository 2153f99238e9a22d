#include "doorkit/door_init.h"

#include <fcntl.h>

#include <filesystem>

#include "doorkit/caller_place.h"
#include "doorkit/drop_files.h"
#include "doorkit/file_checks.h"
#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"

namespace ky {

namespace {

// A text drop file needs its first 21 lines; more than this is not read.
constexpr size_t kDropFileReadLimit = 64 * 1024;

struct StartupState {
  CallerInfo& caller;
  const Clock& clock;
  bool drop_file_read = false;  // a second drop-file option is an error
  bool local_seen = false;      // a field said local; wins over a port at the end
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The node character of a /R parameter, or 0. A digit is always one; a
// letter (boards number nodes past 9 with letters: DORINFOA.DEF) only when
// no directory or one that starts with a separator or ':' follows, so that
// /Rnode3 still names the directory "node3".
char NodeCharacter(std::string_view parameter) {
  if (parameter.size() < 3) return 0;
  const char c = parameter[2];
  if (IsDigit(c)) return c;
  if (!IsLetter(c)) return 0;
  const bool directory_follows = parameter.size() > 3;
  const char next = directory_follows ? parameter[3] : 0;
  return !directory_follows || next == '/' || next == '\\' || next == ':' ? c : 0;
}

// The file is there, or a file of that name could be created there. A file
// that is there but cannot be opened is left to the open test, which calls
// it missing.
bool DirectoryHolds(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(LocatePath(name), ignored) || CanCreateFile(name);
}

// At most `limit` bytes from the start of the file; nothing on a read error.
std::optional<std::string> ReadFileStart(const std::string& name, size_t limit) {
  const Descriptor fd(open(LocatePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) return std::nullopt;
  std::string bytes(limit, '\0');
  const ssize_t filled = ReadUpTo(fd.Get(), bytes);
  if (filled < 0) return std::nullopt;
  bytes.resize(static_cast<size_t>(filled));
  return bytes;
}

void TakeFields(const DropFileFields& fields, StartupState& state) {
  CallerInfo& caller = state.caller;
  const LocalTime now = state.clock.Now();
  caller.CallerName = fields.CallerName;
  caller.TimeLimit = fields.TimeLimit;
  caller.StartHour = static_cast<uint16_t>(now.hour);
  caller.StartMinute = static_cast<uint16_t>(now.minute);
  if (fields.ComPort) {
    caller.ComPort = *fields.ComPort;
    caller.LocalMode = false;
  }
  if (fields.LineDescriptor) {
    caller.LineDescriptor = fields.LineDescriptor;
    caller.TelnetLine = fields.TelnetLine;
    caller.LocalMode = false;  // unless the file also says local (DOOR32.SYS line type 0)
  }
  caller.NodeNumber = fields.NodeNumber;
  caller.ConnectText = fields.ConnectText;
  if (fields.LocalSeen) state.local_seen = true;
}

std::optional<StartupError> ReadDropFile(StartupState& state, std::string_view parameter,
                                         std::string_view base_name, DropFileKind kind) {
  if (state.drop_file_read) return StartupError{kSecondDropFile, ""};
  state.drop_file_read = true;
  const DropFileLocation location = LocateDropFile(parameter, base_name);
  if (location.has_directory && !DirectoryHolds(location.name)) return StartupError{kDropFileDirectoryMissing, ""};
  // Messages name the file as the sysop finds it on disk, in the letter
  // case the board wrote it.
  const std::string shown_name = LocatePath(location.name);
  if (!CanOpenFile(location.name)) return StartupError{kDropFileMissing, shown_name};
  const std::optional<std::string> bytes = ReadFileStart(location.name, kDropFileReadLimit);
  const std::optional<DropFileFields> fields = bytes ? ParseDropFile(kind, *bytes) : std::nullopt;
  if (!fields) return StartupError{kDropFileCorrupt, shown_name};
  TakeFields(*fields, state);
  return std::nullopt;
}

}  // namespace

char OptionLetter(std::string_view parameter) {
  if (parameter.size() < 2 || parameter[0] != '/') return 0;
  return Upper(parameter[1]);
}

DropFileLocation LocateDropFile(std::string_view parameter, std::string_view base_name) {
  if (parameter.size() <= 2) return {std::string(base_name), false};
  std::string directory(parameter.substr(2));
  if (directory.front() == ':') directory.erase(0, 1);
  if (directory.empty() || (directory.back() != ':' && directory.back() != '\\' && directory.back() != '/')) {
    directory += '\\';
  }
  return {(directory + std::string(base_name)).substr(0, kMaxFileNameLength), true};
}

std::optional<StartupError> ReadCommandLine(const std::vector<std::string>& parameters, CallerInfo& caller,
                                            const Clock& clock) {
  if (parameters.size() > 3) return StartupError{kTooManyParameters, ""};
  StartupState state{caller, clock};
  for (const std::string& parameter : parameters) {
    std::optional<StartupError> error;
    switch (OptionLetter(parameter)) {
      case '3':
        caller.Door32File = true;
        error = ReadDropFile(state, parameter, "Door32.Sys", DropFileKind::kDoor32Sys);
        break;
      case 'A': caller.AliasOff = true; break;
      case 'D': error = ReadDropFile(state, parameter, "Door.Sys", DropFileKind::kDoorSys); break;
      case 'F': caller.UseFossil = true; break;
      case 'M':
      case 'N': break;
      case 'P':
        caller.PCBoardFile = true;
        error = ReadDropFile(state, parameter, "PCBoard.Sys", DropFileKind::kPCBoardSys);
        break;
      case 'R': {
        std::string directory_part = parameter;
        std::string base_name = "DoorInfo.Def";
        if (const char node = NodeCharacter(parameter)) {
          base_name = std::string("DorInfo") + node + ".Def";
          directory_part.erase(2, 1);
        }
        error = ReadDropFile(state, directory_part, base_name, DropFileKind::kDorInfo);
        break;
      }
      case 'S': caller.SoftwareFlow = true; break;
      case 'W': error = ReadDropFile(state, parameter, "Chain.Txt", DropFileKind::kChainTxt); break;
      default: return StartupError{kBadParameter, ""};
    }
    if (error) return error;
  }
  if (state.local_seen) caller.LocalMode = true;
  return std::nullopt;
}

std::optional<StartupError> DoorInit(const std::vector<std::string>& parameters, CallerInfo& caller,
                                     const Clock& clock) {
  std::optional<StartupError> error = ReadCommandLine(parameters, caller, clock);
  PlaceCaller(caller);
  return error;
}

}  // namespace ky
