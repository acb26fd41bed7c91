// kvix/reading/prompt_caller_test_support.h: a caller of the whole-program
// tests of the board's rooms, on the real line through a ScriptedCall. He
// logs in with name and password, types keys (written in UTF-8, sent in
// Latin 1 as the test terminal speaks it) and takes what comes up to the
// next main prompt or to a text of a dialogue.
//
// Invariants:
//  1. A reply holds what arrived from the keys up to the end of the next
//     main prompt; without a prompt in time it says so and holds what came.
//  2. Until's `seen` holds all that arrived from the keys on, the awaited
//     text included.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/process/run_program.h"

namespace kvix::reading::testing {

// True when `reply` holds `utf8` as the Latin 1 test terminal shows it.
inline bool Has(const std::string& reply, std::string_view utf8) {
  return reply.find(Latin1(utf8)) != std::string::npos;
}

// kvixsetup's consistency check of the store passes.
inline bool StoreChecks(const std::filesystem::path& store) {
  return platform::RunProgram({parser::testing::BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

class PromptCaller {
 public:
  PromptCaller(parser::testing::ScriptedCall& call, std::string password)
      : call_(call), password_(std::move(password)) {}

  bool LogIn(const char* name) {
    if (!call_.Dial()) return false;
    call_.StartBoard("-p1 -b38400");
    if (!call_.WaitFor("Anv{ndarnamn: ")) {
      ADD_FAILURE() << "the board's console: " << call_.Console();
      return false;
    }
    call_.Send(std::string(name) + "\r");
    if (!call_.WaitFor("L|senord    : ")) return false;
    call_.Send(password_ + "\r");
    return WaitForPrompt(&firstPrompt_);
  }
  // What came between the password and the first prompt.
  const std::string& FirstPrompt() const { return firstPrompt_; }

  // The keys as they are (RETURN included where wanted), up to the prompt.
  std::string Keys(std::string_view keys) {
    call_.Send(Latin1(keys));
    std::string reply;
    if (!WaitForPrompt(&reply)) return "no prompt after \"" + std::string(keys) + "\": " + reply;
    return reply;
  }
  // A line and RETURN, up to the prompt.
  std::string Type(std::string_view line) { return Keys(std::string(line) + "\r"); }
  // A line and RETURN, then `answer` to the question it asks.
  std::string TypeAndAnswer(std::string_view line, std::string_view question, std::string_view answer) {
    call_.Send(Latin1(line) + "\r");
    if (!call_.WaitFor(Latin1(question))) return "no question after \"" + std::string(line) + "\"";
    return Keys(answer);
  }

  // The keys as they are, until `text` comes.
  bool Until(std::string_view keys, std::string_view text, std::string* seen = nullptr) {
    const std::size_t from = call_.Caller().Consumed();
    call_.Send(Latin1(keys));
    const bool ok = call_.WaitFor(Latin1(text));
    if (seen) *seen = call_.Caller().Text().substr(from);
    return ok;
  }
  // A line and RETURN, until `text` comes.
  bool TypeUntil(std::string_view line, std::string_view text, std::string* seen = nullptr) {
    return Until(std::string(line) + "\r", text, seen);
  }

  void LogOut() {
    call_.Send("logga\r");
    ASSERT_TRUE(call_.WaitFor("Vill du verkligen logga ut?"));
    call_.Send("j");
    EXPECT_EQ(call_.Finish(), 2) << "the board's console: " << call_.Console()
                                 << "\nthe caller saw last: " << call_.Caller().Unconsumed()
                                 << "\nthe log: " << call_.Log();
  }

 private:
  bool WaitForPrompt(std::string* reply) {
    const std::size_t from = call_.Caller().Consumed();
    const bool found = call_.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", kPromptWaitMs) >= 0;
    *reply = call_.Caller().Text().substr(from, found ? call_.Caller().Consumed() - from : std::string::npos);
    return found;
  }

  static constexpr int kPromptWaitMs = 8000;
  parser::testing::ScriptedCall& call_;
  std::string password_;
  std::string firstPrompt_;
};

}  // namespace kvix::reading::testing
