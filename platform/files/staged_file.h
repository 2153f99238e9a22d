#pragma once
// A file written beside its target and given the target's name in one step
// once it is whole and on the disk, so that nobody ever finds part of it
// under that name and a failure leaves the target as it was.
//
// Where the file system allows it the file has no name at all while it is
// written (O_TMPFILE): a process killed meanwhile leaves nothing behind.
// Elsewhere it is "TARGET.XXXXXX" (six letters or digits), and files of that
// pattern that no live writer holds (each writer keeps an exclusive flock on
// its file) are removed before a new one is made, so a killed writer's file
// lasts only until the next write of the same target.
#include <string>

#include "platform/files/descriptor.h"

namespace ky {

// The steps that give a file a second name, or a new one, but never take a
// name that exists: each returns 0 or errno.
struct NoReplaceSteps {
  int (*rename_no_replace)(const char* from, const char* to);  // renameat2(RENAME_NOREPLACE)
  int (*link)(const char* from, const char* to);
};
extern const NoReplaceSteps kSystemNoReplaceSteps;

// Gives the file `from` the name `to` unless a file of that name exists: by
// renameat2(RENAME_NOREPLACE), else, on a file system without it, by link()
// (`from` then keeps its name too). Never replaces `to`: where the file
// system has neither step, the errno of the refusal (EPERM, EOPNOTSUPP ...)
// comes back and nothing is named. 0, EEXIST or another errno.
int NameWithoutReplacing(const std::string& from, const std::string& to,
                         const NoReplaceSteps& steps = kSystemNoReplaceSteps);

class StagedFile {
 public:
  enum class Form { kUnnamedWherePossible, kNamed };

  StagedFile() = default;
  ~StagedFile() { Abandon(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Starts the file beside `target` (a Linux path), with the permissions a
  // new file gets from the process's umask: 0, or the errno of the failure.
  // Abandons a file started before.
  int Begin(const std::string& target, Form form = Form::kUnnamedWherePossible);

  bool Active() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  // True when the file being written has no name.
  bool Unnamed() const { return Active() && temp_path_.empty(); }

  // Syncs the file and puts it in the target's place, replacing what is
  // there: 0, or the errno of the failure. The staged file is gone after
  // either.
  int Replace();
  // Syncs the file and gives it the target's name unless a file of that name
  // exists, never replacing one (NameWithoutReplacing): 0, EEXIST, or the
  // errno of another failure. The staged file is gone after any of them.
  int CreateIfMissing();
  // Drops the file; the target stays as it was.
  void Abandon();

 private:
  enum class Commit { kReplace, kCreate };
  int Finish(Commit commit);
  int LinkUnnamed(const std::string& path);

  std::string target_;
  std::string temp_path_;  // empty while the file has no name
  Descriptor fd_;
};

}  // namespace ky
