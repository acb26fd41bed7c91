// kvix/terminal/recording_sinks_test_support.h: a line and a console that
// record what reaches them, and scripted keys, for the output tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kvix/terminal/console_sink.h"
#include "kvix/terminal/line_sink.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/terminal_input.h"

namespace kvix::terminal::testing {

// Gives tests a fake for each side of an Output: a line and a console that store what they are
// sent, and an input that answers from queues. A test sets the public fields first, runs the code,
// then reads the recorded bytes, counters and questions. The input also writes to the Output's
// state when a key is fetched, so paging code sees the renewed counter. Str builds byte strings
// from numbers, which allows zero bytes and values above 127 in expectations.
inline std::string Str(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

class RecordingLine : public LineSink {
 public:
  // Counts the call even when the carrier is gone, then takes at most acceptPerWrite bytes. With
  // acceptPerWrite at 3, a 5-byte write records 3 bytes and returns 3, so the caller must offer
  // the other 2 again.
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    ++writes;
    if (!carrier) return 0;
    const std::size_t n = std::min(bytes.size(), acceptPerWrite);
    sent.append(reinterpret_cast<const char*>(bytes.data()), n);
    return n;
  }
  bool CarrierPresent() override {
    ++carrierChecks;
    return carrier;
  }
  bool WaitOutputEmpty(std::chrono::milliseconds) override { return true; }
  // Delivers a pending abort once: the value is cleared as it is read, so the next check returns 0
  // unless the test sets it again.
  std::uint16_t CheckAbortKeys(bool) override {
    const std::uint16_t r = pendingAbort;
    pendingAbort = 0;
    return r;
  }
  void PurgeOutput() override { ++purges; }
  void PurgeInput() override {}
  void SendBreak(std::chrono::milliseconds) override { ++breaks; }
  std::uint16_t Port() const override { return 0; }

  std::string sent;
  bool carrier = true;
  std::size_t acceptPerWrite = 1 << 20;
  int writes = 0;
  int carrierChecks = 0;
  int purges = 0;
  int breaks = 0;
  std::uint16_t pendingAbort = 0;
};

// Tracks the cursor as a window of unlimited width would.
class RecordingConsole : public ConsoleSink {
 public:
  // Control bytes are recorded in shown as well as moving the cursor. From column 1, "ab" leads to
  // column 3, a backspace to 2, and a further two stop at 1. A line feed changes the row only, so
  // a new line at the left edge needs the carriage return too.
  void Put(std::span<const std::uint8_t> text) override {
    for (std::uint8_t c : text) {
      shown.push_back(static_cast<char>(c));
      if (c == '\b') column = std::max(1, column - 1);
      else if (c == '\r') column = 1;
      else if (c == '\n') ++row;
      else ++column;
    }
  }
  void SetAttribute(std::uint8_t a) override { attributes.push_back(a); }
  int Column() const override { return column; }
  int Row() const override { return row; }
  void MoveTo(int c, int r) override {
    column = c;
    row = r;
  }
  void ClearEol() override { ++clearEols; }
  void ClearEos() override { ++clearEoss; }
  // Only the cursor goes home; shown keeps its text, so a test can still find what was written
  // before a clear.
  void ClearWindow() override {
    ++clears;
    column = row = 1;
  }
  bool IsColourDisplay() const override { return true; }
  void Sound(int hz, std::chrono::milliseconds ms) override {
    soundHz = hz;
    soundMs = static_cast<int>(ms.count());
  }

  std::string shown;
  std::vector<std::uint8_t> attributes;
  int column = 1;
  int row = 1;
  int clearEols = 0, clearEoss = 0, clears = 0;
  int soundHz = 0, soundMs = 0;
};

// Keys as the key-wait delivers them: each GetKey first renews the page
// counter and the abort flag, as every prompt does.
class ScriptedInput : public TerminalInput {
 public:
  // Keeps a reference, so the Output must outlive this object.
  explicit ScriptedInput(Output& out) : out_(out) {}

  // Keys in the queue count as waiting only while typedAhead is above zero. This lets a script
  // hold later keys that GetKey will deliver but that polling does not see.
  bool KeyWaiting() override { return typedAhead > 0 && !keys.empty(); }
  int GetKey() override {
    out_.State().linesLeft = out_.State().screenHeight;
    out_.State().outputAborted = false;
    ++waits;
    if (typedAhead > 0) --typedAhead;
    if (keys.empty()) {
      out_.State().carrierLost = true;  // a script that ran dry ends like a dropped caller
      return 0;
    }
    const int k = keys.front();
    keys.pop_front();
    return k;
  }
  int YesNo(std::string_view question, int defaultAnswer, int) override {
    questions.emplace_back(question);
    return Next(defaultAnswer);
  }
  int ChooseItem(std::span<const char* const>, int defaultIndex, std::string_view label) override {
    questions.emplace_back(label);
    return Next(defaultIndex);
  }
  int AskNumber(std::string_view prompt, int) override {
    questions.emplace_back(prompt);
    return Next(-1);
  }
  // The limits are ignored and the scripted number is returned as it is, so a test can feed the
  // caller a value outside its range.
  unsigned EditInt(unsigned current, unsigned, unsigned, std::string_view prompt) override {
    questions.emplace_back(prompt);
    return static_cast<unsigned>(Next(static_cast<int>(current)));
  }

  std::deque<int> keys;
  std::deque<int> answers;  // for the dialogues; an empty script gives the default
  std::vector<std::string> questions;
  int typedAhead = 0;
  int waits = 0;

 private:
  // Takes one answer per question from the queue shared by all dialogues, so answers must be
  // queued in the order the questions come.
  int Next(int fallback) {
    if (answers.empty()) return fallback;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  Output& out_;
};

}  // namespace kvix::terminal::testing
