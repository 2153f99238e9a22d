#include "platform/process/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace ky {
namespace {

TEST(RuntimeError, LineHasThreeDigitNumberAndPlace) {
  EXPECT_EQ(RuntimeErrorLine(RuntimeError(2, "ReadPlayerNames")), "Runtime error 002 at ReadPlayerNames.");
  EXPECT_EQ(RuntimeErrorLine(RuntimeError(101, "WriteOptions")), "Runtime error 101 at WriteOptions.");
}

TEST(RuntimeError, ExitPrintsLineAndReturnsNumber) {
  char buffer[128] = {};
  std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
  const int code = RunWithErrorExit([]() -> int { throw RuntimeError(100, "ReadOptions"); }, out);
  std::fclose(out);
  EXPECT_EQ(code, 100);
  EXPECT_STREQ(buffer, "Runtime error 100 at ReadOptions.\n");
}

TEST(RuntimeError, NormalEndKeepsTheBodysCode) {
  EXPECT_EQ(RunWithErrorExit([] { return 0; }), 0);
  EXPECT_EQ(RunWithErrorExit([] { return 7; }), 7);
}

TEST(RuntimeError, ErrnoMapsToDosNumbers) {
  struct {
    int err;
    int number;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EROFS, 5}, {ENOSPC, 101}};
  for (const auto& c : cases) EXPECT_EQ(IoErrorFromErrno(c.err), c.number) << c.err;
}

}  // namespace
}  // namespace ky
