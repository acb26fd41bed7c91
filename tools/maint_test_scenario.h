// tools/maint_test_scenario.h: one small store with every case the
// maintenance run must get right, for its tests: texts that age out of one
// conference and stay in another, the oldest texts beyond a conference's
// limit, letters that age out of a mailbox, comment trees across deleted
// texts, a comment list that spilled, a text with more than five receivers,
// netmail queued, marks, read marks of several users, a presentation, a
// text the board had deleted, and a user away longer than allowed.
//
// `gone` names (by global number) every text the run must delete and
// `expired` every receiver it must take away; everything else stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/console/cp437_literal.h"
#include "tools/maint_test_store.h"

namespace tools::maint_test {

using namespace platform::cp437_literals;

inline constexpr std::uint16_t kOld = 513;      // texts live 30 days
inline constexpr std::uint16_t kFull = 514;     // keeps 3 texts
inline constexpr std::uint16_t kForever = 515;  // no limits
inline constexpr std::uint16_t kAnna = 1, kBo = 2, kCia = 3, kDan = 4;

struct Scenario {
  std::set<std::uint32_t> gone;                          // texts deleted by the run
  std::map<std::uint32_t, std::set<std::uint16_t>> expired;  // receivers taken from kept texts
  std::uint16_t deletedUser = kCia;
};

inline Scenario BuildScenario(const std::filesystem::path& dir, std::uint32_t now) {
  MaintTestStore s(dir, 400, now);
  Scenario sc;
  s.AddUser(kAnna, "Anna Ek");
  s.AddUser(kBo, "Bo Lind");
  s.AddUser(kCia, "Cia Berg", 30, 100);  // away 100 days, allowed 30: goes
  s.AddUser(kDan, "Dan Holm", 30, 10);
  s.AddConference(kBo, "Bo Lind", 60, 0, kBo);  // Bo's mailbox keeps letters 60 days
  s.AddConference(kOld, "Gamla", 30, 0);
  s.AddConference(kFull, "Fulla", 0, 3);
  s.AddConference(kForever, "Eviga", 0, 0);
  auto gn = [&](std::uint16_t i) { return s.GlobalNumber(i); };

  const auto t0 = s.Write(kAnna, {kOld}, 100, "Gammal\r");
  sc.gone.insert(gn(t0));
  const auto t1 = s.Write(kAnna, {kOld, kForever}, 100, "I två möten\r"_cp437);
  sc.expired[gn(t1)] = {kOld};
  const auto t2 = s.Write(kBo, {kOld}, 5, "Kommentar till en gammal\r", t0);
  const auto t3 = s.Write(kDan, {kOld}, 1, "Kommentar till kommentaren\r", t2);
  std::vector<std::uint16_t> full;
  for (int k = 0; k < 5; ++k) full.push_back(s.Write(kAnna, {kFull}, 3 - 0.1 * k, "Fullt " + std::to_string(k) + "\r"));
  sc.gone.insert(gn(full[0]));
  sc.gone.insert(gn(full[1]));
  s.SetExportMark(kFull, 3);  // full[3] was the last text sent on
  const auto t9 = s.Write(kDan, {kForever}, 1, "Kommentar till en text som går\r"_cp437, full[0]);
  const auto letter = s.Write(kAnna, {kBo}, 100, "Gammalt brev\r");
  sc.gone.insert(gn(letter));
  const auto copied = s.Write(kAnna, {kBo, kForever}, 100, "Brev med kopia\r");
  sc.expired[gn(copied)] = {kBo};
  s.Write(kBo, {kForever}, 1, "Nätbrev\r"_cp437, common::kNoParent, common::kTextNetmail);
  const auto oldNetmail = s.Write(kBo, {kOld}, 100, "Gammalt nätbrev\r"_cp437, common::kNoParent, common::kTextNetmail);
  sc.gone.insert(gn(oldNetmail));
  const auto presentation = s.Write(kBo, {kForever}, 200, "Jag heter Bo.\r");
  s.SetPresentation(kBo, gn(presentation));
  const auto tree = s.Write(kAnna, {kForever}, 2, "Många kommentarer\r"_cp437);
  std::vector<std::uint16_t> comments;
  for (int k = 0; k < 7; ++k) {
    const bool old = k == 1 || k == 3;
    comments.push_back(s.Write(kDan, {old ? kOld : kForever}, old ? 90 : 1, "Svar " + std::to_string(k) + "\r", tree));
    if (old) sc.gone.insert(gn(comments.back()));
  }
  const auto wide = s.Write(kAnna, {kForever, kBo, kCia, kDan, kAnna, kOld}, 100, "Till sex\r");
  sc.expired[gn(wide)] = {kBo, kOld};
  const auto erased = s.Write(kAnna, {kForever}, 1, "Raderad av brädet\r"_cp437);
  s.Delete(erased);
  sc.gone.insert(gn(erased));
  const auto last = s.Write(kDan, {kForever, kFull}, 0.5, "Senaste\r");
  sc.gone.insert(gn(full[2]));  // `last` is the fourth text of kFull: the oldest kept one goes

  for (const auto i : {t1, t3, full[1], t9, last, wide}) s.MarkRead(kBo, i);
  for (const auto i : {t2, full[4], comments[3], oldNetmail}) s.MarkRead(kDan, i);
  for (const auto i : {t1, full[0], last}) s.Mark(kBo, i);
  s.Mark(kDan, full[4]);
  s.Finish();
  return sc;
}

}  // namespace tools::maint_test
