#include "platform/process/program_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ky {
namespace {

constexpr ProgramInfo kInfo{"nitejob", "Usage: nitejob [X [Y]]\n"};

struct Answer {
  std::optional<int> code;
  std::string printed;
};

Answer Ask(std::vector<const char*> args) {
  args.insert(args.begin(), "nitejob");
  char buffer[256] = {};
  std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
  Answer answer{AnswerInfoRequest(static_cast<int>(args.size()), args.data(), kInfo, out), ""};
  std::fclose(out);
  answer.printed = buffer;
  return answer;
}

TEST(ProgramInfo, HelpAndVersionAloneAreAnswered) {
  const Answer help = Ask({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.printed, "Usage: nitejob [X [Y]]\n");

  const Answer version = Ask({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.printed, "nitejob " + std::string(ProgramVersion()) + "\n");
}

TEST(ProgramInfo, EveryOtherCommandLineIsLeftToTheProgram) {
  const std::vector<std::vector<const char*>> others = {
      {}, {"9"}, {"/D"}, {"--HELP"}, {"-h"}, {"--help", "5"}, {"9", "--version"}, {"--versions"}, {"help"}};
  for (const auto& args : others) {
    const Answer answer = Ask(args);
    EXPECT_EQ(answer.code, std::nullopt) << args.size();
    EXPECT_EQ(answer.printed, "");
  }
}

TEST(ProgramInfo, VersionIsTheBuildsDottedNumber) {
  const std::string version(ProgramVersion());
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

}  // namespace
}  // namespace ky
