// kvix/reading/text_search.cpp: the "textsök" dialogue and the run of a
// search with its progress lines.
#include "kvix/reading/text_search.h"

#include <algorithm>
#include <string>

#include "kvix/board/board_data.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_start.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::size_t kTextLength = 72;
constexpr std::size_t kAuthorLength = 35;
constexpr std::size_t kSubjectLength = 71;
constexpr std::size_t kDateLength = 8;
constexpr std::uint32_t kHeaderBytes = 231;
constexpr unsigned kKeyCheckEvery = 5;

const char* OrNone(const std::string& value, const char* none) { return value.empty() ? none : value.c_str(); }

void ShowScreen(const SearchCriteria& c) {
  using terminal::kSlotHighlight;
  using terminal::kSlotNormal;
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "1) Text att söka efter       : ~%s~\n"_cp437,
                        OrNone(c.text, "ingen"));
  std::string limit = "ingen";
  if (c.from && c.to) limit = SearchDayText(*c.from) + " - " + SearchDayText(*c.to);
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "2) Tidsbegränsning           : ~%s"_cp437, limit.c_str());
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "\n3) Författare att söka efter : ~%s~\n"_cp437,
                        OrNone(c.author, "ingen"));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "4) Ärende att söka efter     : ~%s~\n"_cp437,
                        OrNone(c.subject, "inget"));
  terminal::OutStr("5) Nollställ\n6) Börja sök\n"_cp437);
}

std::string Ask(const char* prompt, std::size_t maximum, const std::string& start) {
  std::string reply;
  parser::Getln(reply, maximum, "Pdr", {std::string_view(prompt), std::string_view(start)});
  return reply;
}

void AskTimeLimit(SearchCriteria& c) {
  terminal::OutStr("Ange datum i formatet ÅR-MÅNAD-DAG.\n\n"_cp437);
  const std::string today = SearchDayText(DayOf(platform::NowSeconds()));
  const std::optional<SearchDay> from = ParseSearchDay(Ask("Start datum : ", kDateLength, c.from ? SearchDayText(*c.from) : today));
  std::optional<SearchDay> to;
  if (from) to = ParseSearchDay(Ask("Stop datum  : ", kDateLength, c.to ? SearchDayText(*c.to) : today));
  c.from.reset();
  c.to.reset();
  if (!from || !to) {
    terminal::OutErrPrintf("%s", "\nFelaktigt datum angivet.\n");
    return;
  }
  if (*to < *from) {
    terminal::OutErrPrintf("%s", "\nFelaktigt datum angivet, stop datumet måste vara äldre än start datumet.\n"_cp437);
    return;
  }
  c.from = from;
  c.to = to;
}

// A key typed during the search stops it; the key itself is used up. The
// end of the user's time stops it too, and the next wait for a key ends the
// session as at any prompt.
bool CallerInterrupts(unsigned& keyChecks) {
  terminal::OutputState& out = terminal::ProcessOutput().State();
  if (out.carrierLost || out.outputAborted) return true;
  const std::uint32_t end = board::Program().sessionEnd;
  if (end != 0 && platform::NowSeconds() >= end) return true;
  // Asking the line costs a message to its driver: every fifth progress line.
  if (++keyChecks % kKeyCheckEvery != 0 || parser::KeyWaiting() == 0) return false;
  parser::GetKey();
  return true;
}

void ShowProgress(const SearchTotals& t, std::uint32_t textCount, std::uint32_t started) {
  const std::uint32_t elapsed = std::max<std::uint32_t>(1, platform::NowSeconds() - started);
  const std::uint32_t rate = std::max<std::uint32_t>(1, t.visited / elapsed);
  // One write per line: the line is sent as it is formatted.
  terminal::OutPrintf("%5u av %u texter genomsökta, %u träff(ar), beräknad tid kvar: %4u sek\r"_cp437, t.visited,
                      textCount, t.hits, (textCount - std::min(t.visited, textCount)) / rate);
}

}  // namespace

SearchCriteria& SessionSearchCriteria() {
  static SearchCriteria criteria;
  // A new session (another start time) begins with no criteria.
  static std::uint32_t session = 0;
  if (session != board::SessionStartTime()) {
    criteria = SearchCriteria{};
    session = board::SessionStartTime();
  }
  return criteria;
}

void RunTextSearch(const SearchCriteria& criteria) {
  terminal::OutStr("Sökning påbörjad, tryck på valfri knapp för att avbryta...\n\n"_cp437);
  board::ReadingState& r = board::Reading();
  r.searched.Clear();
  const std::uint32_t textCount = board::Board().system.record.TextCount;
  const std::uint32_t started = platform::NowSeconds();
  SearchCallbacks callbacks;
  callbacks.hit = [&r](std::uint16_t index) {
    r.searched.Add(index);
    return r.searched.Left() < kSearchedQueueSize;
  };
  unsigned keyChecks = 0;
  callbacks.progress = [textCount, started, &keyChecks](const SearchTotals& t) {
    if (CallerInterrupts(keyChecks)) return false;
    ShowProgress(t, textCount, started);
    return true;
  };
  const SearchTotals t = ScanTexts(criteria, callbacks);
  terminal::ProcessOutput().State().outputAborted = false;
  terminal::OutPrintf("%5u av %u texter genomsökta, %u träff(ar)  \r"_cp437, t.visited, textCount, t.hits);
  terminal::OutPrintf("\n\n%llu bytes genomsökta, "_cp437,
                      static_cast<unsigned long long>(t.bodyBytes + std::uint64_t{kHeaderBytes} * t.visited));
  if (t.hits == 0) {
    terminal::OutLine("Inga texter valda.");
    return;
  }
  r.commentStack.clear();
  r.selected.Clear();
  terminal::OutPrintf("Valde %s.\n", text::CountText(t.hits, text::kTextWords, true).c_str());
}

void TextSearch() {
  SearchCriteria& c = SessionSearchCriteria();
  for (;;) {
    ShowScreen(c);
    const std::string choice = parser::AskReply("Välj 1-6 : "_cp437, 1, "cPr");
    if (choice.empty()) return;
    terminal::OutNewline();
    switch (choice.front()) {
      case '1': c.text = parser::AskReply("Text att söka efter: "_cp437, kTextLength, "cPr"); break;
      case '2': AskTimeLimit(c); break;
      case '3': c.author = parser::AskReply("Författare att söka efter: "_cp437, kAuthorLength, "cPr"); break;
      case '4': c.subject = parser::AskReply("Ärende att söka efter: "_cp437, kSubjectLength, "cPr"); break;
      case '5': c = SearchCriteria{}; break;
      case '6':
        if (c.text.empty()) {
          terminal::OutStr("Sätt söktext innan du påbörjar sökning.\n"_cp437);
          parser::AskReply("", 0, "cP");
          break;
        }
        RunTextSearch(c);
        return;
      default: break;
    }
    terminal::OutNewline();
  }
}

void TextSearchCommand(std::uint16_t) { TextSearch(); }

}  // namespace kvix::reading
