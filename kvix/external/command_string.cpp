// kvix/external/command_string.cpp: the left-to-right reading of a command
// string, word by word.
#include "kvix/external/command_string.h"

namespace kvix::external {
namespace {

// Reads a command string in one pass from left to right and fills a CommandString.
// ReadCommandString hands plain characters to Builder::Literal, which builds the name first and
// the argument words after it; a "*" code either sets an option through OptionCode or fetches a
// value from the lookup it was given. Builder::Value appends without looking for blanks, so only
// blanks written in the string end a word. Finish has to run before ValueInScript, because it
// closes the last word, which that check must see too.
char Upper(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

class Builder {
 public:
  void Literal(char c) {
    if (!nameDone_) {
      NameChar(c);
      return;
    }
    if (c == ' ') {
      EndWord();
      return;
    }
    word_.push_back(c);
  }
  // Any code completes a name that has begun.
  void CodeSeen() {
    // In "*VHOOK.EXE" the name is still empty here, so it may start after the code; in "PROG*T"
    // the code closes PROG.
    if (!name_.empty()) nameDone_ = true;
  }
  void Value(std::string_view text, char code) {
    word_ += text;
    // The first code with a non-empty value is kept, so a word "*U*A" is reported as U.
    if (!text.empty() && !wordCode_) wordCode_ = code;
  }
  // *C with no name begun: the command processor is the program.
  bool TakeProgram(std::string_view program) {
    if (!name_.empty() || nameDone_) return false;
    name_ = program;
    nameDone_ = true;
    return true;
  }
  bool HasName() const { return !name_.empty(); }
  void Finish(CommandString& out) {
    EndWord();
    out.program = name_;
    // Copied rather than moved, since ValueInScript still reads words_ afterwards.
    out.args = words_;
  }
  // The code whose value went into a word that a "-c" option makes a script.
  char ValueInScript() const {
    // words_ and codes_ grow together in EndWord, so one index serves both. For "*C -ec *A" the
    // words are "-ec" and the typed argument, the codes 0 and 'A', and 'A' is returned.
    for (std::size_t i = 1; i < words_.size(); ++i)
      if (IsScriptOption(words_[i - 1]) && codes_[i]) return codes_[i];
    return 0;
  }

 private:
  static bool IsScriptOption(const std::string& w) {
    return w.size() >= 2 && w[0] == '-' && w[1] != '-' && w.find('c') != std::string::npos;
  }
  void NameChar(char c) {
    if (c == ' ') {
      if (!name_.empty()) nameDone_ = true;
      return;
    }
    if (c == '/' && !name_.empty() && name_.front() != '/') {
      nameDone_ = true;
      word_.push_back(c);
      return;
    }
    name_.push_back(c == '\\' ? '/' : c);
  }
  void EndWord() {
    if (!word_.empty()) {
      words_.push_back(word_);
      codes_.push_back(wordCode_);
    }
    word_.clear();
    wordCode_ = 0;
  }
  std::string name_;
  bool nameDone_ = false;
  std::string word_;
  char wordCode_ = 0;
  std::vector<std::string> words_;
  std::vector<char> codes_;
};

// The codes that change an option or ask for a file; false for others.
bool OptionCode(char code, CommandString& out, bool& variant) {
  switch (code) {
    case '!': out.chargeTime = false; return true;
    case '-': out.carrierCheck = false; return true;
    case 'H': out.keepLine = true; return true;
    case 'S': out.swap = true; return true;
    case 'V': out.logoff = false; return true;
    case 'Q': variant = true; return true;
    // Nothing resets variant, so "*D*Q*D" asks for the plain file first and the variant second.
    case 'D': out.dropFiles.push_back(variant ? DropFile::kDorinfoVariant : DropFile::kDorinfo); return true;
    case 'G': out.dropFiles.push_back(DropFile::kDoorSys); return true;
    case 'M': out.dropFiles.push_back(DropFile::kBoardDoor); return true;
    default: return false;
  }
}

CommandStringResult Fail(CommandStringError error, char code = 0) { return {std::nullopt, error, code}; }

}  // namespace

CommandStringResult ReadCommandString(std::string_view text, const CodeValues& values) {
  Builder builder;
  CommandString out;
  bool variant = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '*') {
      builder.Literal(text[i]);
      continue;
    }
    if (++i >= text.size()) return Fail(CommandStringError::kNoFlag);
    const char written = text[i];
    const char code = Upper(written);
    builder.CodeSeen();
    if (OptionCode(code, out, variant)) continue;
    const std::optional<std::string> value = values(code);
    if (!value) return Fail(CommandStringError::kInvalidCode, written);
    // Once a name has begun, *C is an ordinary value: "P *c" passes the processor's path as a
    // word.
    if (code == 'C' && builder.TakeProgram(*value)) {
      out.commandProcessor = true;
      continue;
    }
    builder.Value(*value, written);
  }
  if (!builder.HasName()) return Fail(CommandStringError::kNoProgram);
  builder.Finish(out);
  if (out.commandProcessor) {
    if (const char code = builder.ValueInScript()) return Fail(CommandStringError::kValueInScript, code);
  }
  return {std::move(out), CommandStringError::kNone, 0};
}

}  // namespace kvix::external
