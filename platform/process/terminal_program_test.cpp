// A program on a pseudo-terminal of its own, with a peer in the test's place
// of the caller: its screen comes out, typed keys go in, its working
// directory and environment are the ones given, and a lost caller ends it.
#include "platform/process/terminal_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

class ScriptedPeer : public TerminalPeer {
 public:
  bool Connected() override { return !dropWhenSeen.empty() ? shown.find(dropWhenSeen) == std::string::npos : true; }
  int InputDescriptor() override { return -1; }
  std::string TakeInput() override {
    if (typed.empty() || shown.find(typeWhenSeen) == std::string::npos) return "";
    return std::exchange(typed, "");
  }
  void ShowOutput(std::string_view bytes) override { shown += bytes; }

  std::string shown, typed, typeWhenSeen, dropWhenSeen;
};

TEST(TerminalProgramTest, TheProgramsScreenComesOutAndTheKeysGoIn) {
  ::setenv("KVIX_NOT_PASSED", "leaked", 1);  // the program's environment is only what is given
  ScriptedPeer peer;
  peer.typeWhenSeen = "ready";
  peer.typed = "hej\r";
  TerminalProgram p;
  p.command = {"/bin/sh", {"-c", "pwd; echo \"$TERM $KVIX_NOT_PASSED\"; echo ready; read line; echo \"got $line\""}};
  p.workDir = "/tmp";
  p.environment = {{"TERM", "vt100"}, {"PATH", "/usr/bin:/bin"}};
  const TerminalResult r = RunOnTerminal(p, peer);
  EXPECT_EQ(r.end, TerminalEnd::kExited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(peer.shown.find("/tmp\r\n"), std::string::npos) << peer.shown;
  EXPECT_NE(peer.shown.find("vt100 \r\n"), std::string::npos) << peer.shown;
  EXPECT_NE(peer.shown.find("got hej"), std::string::npos) << peer.shown;
}

TEST(TerminalProgramTest, ALostCallerEndsTheProgram) {
  ScriptedPeer peer;
  peer.dropWhenSeen = "ready";
  TerminalProgram p;
  p.command = {"/bin/sh", {"-c", "echo ready; while :; do sleep 1; done"}};
  const TerminalResult r = RunOnTerminal(p, peer);
  EXPECT_EQ(r.end, TerminalEnd::kPeerLost);
}

// A paste far larger than the terminal's buffers, echoed by the program as
// it comes: the relay keeps taking the program's output while the typed
// bytes wait, so both sides finish. The peer gives up after a large count of
// idle turns, so a relay that stalls fails instead of hanging.
constexpr std::size_t kPaste = 1 << 20;

class PastingPeer final : public TerminalPeer {
 public:
  bool Connected() override { return ++turns_ < 200000 && echoed < kPaste; }
  int InputDescriptor() override { return -1; }
  std::string TakeInput() override {
    if (!ready_ || pasted_) return "";
    pasted_ = true;
    return std::string(kPaste, 'y');
  }
  void ShowOutput(std::string_view bytes) override {
    ready_ = ready_ || bytes.find("READY") != std::string_view::npos;
    echoed += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'y'));
  }
  std::size_t echoed = 0;

 private:
  bool ready_ = false, pasted_ = false;
  int turns_ = 0;
};

TEST(TerminalProgramTest, APasteLargerThanTheTerminalsBuffersIsEchoedWhole) {
  PastingPeer peer;
  TerminalProgram p;
  p.command = {"/bin/sh", {"-c", "stty raw -echo && echo READY && exec cat"}};
  p.environment = {{"PATH", "/usr/bin:/bin"}};
  const TerminalResult r = RunOnTerminal(p, peer);
  EXPECT_EQ(peer.echoed, kPaste);
  EXPECT_EQ(r.end, TerminalEnd::kPeerLost);  // the peer leaves once all came back
}

TEST(TerminalProgramTest, AMissingProgramIsNotStarted) {
  ScriptedPeer peer;
  TerminalProgram p;
  p.command = {"/nonexistent/editor", {}};
  EXPECT_EQ(RunOnTerminal(p, peer).end, TerminalEnd::kNotStarted);
}

}  // namespace
}  // namespace platform
