#pragma once
// The general error exit: a fatal input/output or range error unwinds to
// main as a RuntimeError carrying a DOS error number (2 file not found,
// 3 path not found, 5 access denied, 100 read beyond end of file, 101 disk
// write error) and the place where it arose.
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace ky {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::string place);
  int Number() const { return number_; }
  const std::string& Place() const { return place_; }

 private:
  int number_;
  std::string place_;
};

// DOS error numbers used by the programs.
enum IoErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kReadBeyondEnd = 100,
  kDiskWriteError = 101,
};

// The DOS error number that stands for an errno value.
int IoErrorFromErrno(int err);

// "Runtime error 002 at ReadPlayerNames."
std::string RuntimeErrorLine(const RuntimeError& error);

// Runs the program's body; a RuntimeError prints its line to `out` and its
// number becomes the exit code.
int RunWithErrorExit(const std::function<int()>& body, std::FILE* out = stdout);

}  // namespace ky
