// The terminal's answers to the questions of a run: the safe answer is the default.
#include <gtest/gtest.h>

#include <sstream>

#include "app/mainflash.h"
#include "cli_view.h"

namespace yfs::tool {
namespace {

TEST(CliAnswers, TypedAnswers) {
  struct SCase {
    const char* typed;
    std::optional<bool> answer;
  };
  const SCase cases[] = {
      {"", false},
      {"  ", false},
      {"n", false},
      {"No", false},
      {"cancel", false},
      {"y", true},
      {"Y", true},
      {"yes", true},
      {" YES \r", true},
      {"ok", true},
      {"OK", true},
      {"maybe", std::nullopt},
      {"yess", std::nullopt},
      {"1", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(ParseAnswer(k.typed), k.answer) << "[" << k.typed << "]";
}

bool Ask(const std::string& question, const std::string& typed, SCliAnswers answers = {}) {
  answers.interactive = true;
  std::istringstream terminal(typed);
  TCliView view(answers, terminal);
  return view.Question(question);
}

TEST(CliAnswers, EnterNeverRestartsNorWrites) {
  EXPECT_FALSE(Ask(kRestartQuestion, "\n"));
  EXPECT_FALSE(Ask("Write this firmware into drive 0?", "\n"));
  EXPECT_FALSE(Ask(kRestartQuestion, ""));  // end of input: nobody is there
  EXPECT_TRUE(Ask(kRestartQuestion, "Yes\n"));
  // Something unrecognised is asked again, not taken for either answer.
  EXPECT_TRUE(Ask(kRestartQuestion, "maybe\nwhat\ny\n"));
  EXPECT_FALSE(Ask(kRestartQuestion, "maybe\n\n"));
  // --yes answers the other questions but never the restart question.
  SCliAnswers yes;
  yes.yes = true;
  EXPECT_FALSE(Ask(kRestartQuestion, "\n", yes));
  EXPECT_TRUE(Ask("Write this firmware into drive 0?", "", yes));
}

}  // namespace
}  // namespace yfs::tool
