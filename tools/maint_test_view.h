// tools/maint_test_view.h: a store as its users see it, read through the
// store's own routines and keyed by global numbers, which the maintenance
// run must keep: so a view taken before the run, minus what the run let go,
// must equal the view taken after it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/text_list.h"
#include "common/text_store.h"
#include "common/user_store.h"

namespace tools::maint_test {

// Turns a store on disk into plain values that can be compared. The store refers to texts by
// index, so ReadStoreView translates indexes through the GIT into global numbers, with 0 for none.
// It reads texts first, then conferences, users and the netmail queue, working inside the store's
// directory because file names there are relative.
struct TextView {
  std::string body;
  std::vector<std::uint16_t> receivers;  // entries as stored, flags included
  std::uint32_t parent = 0;              // global number; 0 = none
  std::vector<std::uint32_t> comments;   // global numbers
  std::uint32_t arrived = 0;
  std::string subject;
  friend bool operator==(const TextView&, const TextView&) = default;
};

struct ConferenceView {
  std::vector<std::uint32_t> texts;  // global numbers in list order
  // Kept as a text's number, since a position shifts when earlier texts leave: in the list 10, 11,
  // 12, 13 a mark of 3 means 13, and once 10 and 11 are gone a mark of 1 still means 13.
  std::uint32_t exportedUpTo = 0;    // global number at ExportMark; 0 = none
  friend bool operator==(const ConferenceView&, const ConferenceView&) = default;
};

struct UserView {
  std::string name;
  // A set, so order plays no part in comparing; `marked` is a vector and keeps the stored order.
  std::set<std::uint32_t> read;     // global numbers of read texts
  std::vector<std::uint32_t> marked;
  std::uint32_t presentation = 0;
  friend bool operator==(const UserView&, const UserView&) = default;
};

struct StoreView {
  std::map<std::uint32_t, TextView> texts;
  std::map<std::uint16_t, ConferenceView> conferences;
  std::map<std::uint16_t, UserView> users;
  std::vector<std::uint32_t> netmail;
  std::uint16_t userCount = 0;
  std::uint32_t nextText = 0;
};

inline StoreView ReadStoreView(const std::filesystem::path& dir) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  StoreView v;
  common::LoadedSystem system = common::LoadSystemForKvix();
  const common::NameTable names = common::NameTable::Load();
  common::ConferenceStore confs(names);
  common::TextStore texts(system.record, &system.git, names, confs);
  texts.OpenTextFiles();
  const std::uint16_t count = system.record.TextCount;
  // An index at or beyond the text count gives 0 and never reaches the GIT.
  auto global = [&](std::uint16_t index) { return index < count ? system.git.GitNumber(index).number : 0u; };
  for (std::uint16_t i = 0; i < count; ++i) {
    // Deleted texts get no entry, yet a comment list that still names one shows its number.
    if (system.git.GitNumber(i).deleted) continue;
    common::TextHeader h;
    std::vector<std::uint16_t> rcv, cmt;
    texts.mGetHeader(i, h, common::kTextHeader | common::kTextReceivers | common::kTextComments, &rcv, &cmt);
    TextView t;
    // The body may come in several pieces, so each is appended.
    texts.ReadBody(h, [&](std::span<const std::byte> piece) {
      t.body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
    t.receivers = rcv;
    t.parent = h.Parent == common::kNoParent ? 0 : global(h.Parent);
    for (const std::uint16_t c : cmt) t.comments.push_back(global(c));
    t.arrived = h.Arrived;
    t.subject = h.Subject;
    v.texts[h.Gn] = t;
  }
  texts.CloseTextFiles();
  auto conference = [&](std::uint16_t n) {
    common::ConferenceRecord c;
    // A number not in use gets no entry at all, which differs from a conference with an empty
    // list.
    if (confs.LoadConf(n, c, common::kConfTextList) != 0 || !names.IsInUse(n)) return;
    ConferenceView cv;
    for (const std::uint16_t i : *c.TextList) cv.texts.push_back(global(i));
    // ExportMark is a position in the text list; without a mark, or with one past the end,
    // exportedUpTo stays 0.
    if (c.ExportMark != common::kNoExportMark && c.ExportMark < c.TextList->size())
      cv.exportedUpTo = global((*c.TextList)[c.ExportMark]);
    v.conferences[n] = cv;
  };
  // Mailboxes are conferences under their user's number, so they are read in a loop of their own,
  // apart from those starting at kFirstConf.
  for (std::uint16_t n = 1; n <= system.record.TopUser; ++n) conference(n);
  for (std::uint16_t n = common::kFirstConf; n <= system.record.TopConf; ++n) conference(n);
  for (std::uint16_t u = 1; u <= system.record.TopUser; ++u) {
    const common::User user = common::LoadUser(u, common::kAllParts, system.record.GitCapacity);
    UserView uv;
    uv.name = names.Name(u);
    // Runs over every index, deleted texts included, unlike the text loop above.
    for (std::uint16_t i = 0; i < count; ++i)
      if (user.readBits->IsRead(i)) uv.read.insert(global(i));
    for (const std::uint16_t i : *user.markedList) uv.marked.push_back(global(i));
    // Already a global number in the user record, so it is not translated.
    uv.presentation = user.record.Presentation;
    v.users[u] = uv;
  }
  // Without a queue file the list stays empty, the same as with an empty queue.
  if (std::filesystem::exists(common::kNetmailQueueFile)) {
    const std::vector<std::byte> queue = [] {
      std::vector<std::byte> b(std::filesystem::file_size(common::kNetmailQueueFile));
      std::FILE* f = std::fopen(common::kNetmailQueueFile, "rb");
      if (f && !b.empty() && std::fread(b.data(), b.size(), 1, f) != 1) b.clear();
      if (f) std::fclose(f);
      return b;
    }();
    // Each entry is a two-byte index, low byte first: 0x2C, 0x01 is 300. A single odd byte at the
    // end is ignored.
    for (std::size_t at = 0; at + 2 <= queue.size(); at += 2)
      v.netmail.push_back(global(static_cast<std::uint16_t>(static_cast<unsigned>(queue[at]) |
                                                            (static_cast<unsigned>(queue[at + 1]) << 8))));
  }
  v.userCount = system.record.UserCount;
  v.nextText = system.record.NextText;
  std::filesystem::current_path(home);
  return v;
}

}  // namespace tools::maint_test
