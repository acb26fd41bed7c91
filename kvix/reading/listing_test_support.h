// kvix/reading/listing_test_support.h: a board session on a fresh store (see
// session_store_test_support.h) with texts written by any author, with any
// body and date, and commands run as the session loop runs them: the
// argument in argBuffer, the caller's keys scripted, the output recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/store_check.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/reading/conference_navigation.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading::testing {

struct NewText {
  std::uint16_t author = 1;
  std::vector<std::uint16_t> receivers;
  std::string subject = "Test";
  std::string body = "Hej\r";
  std::uint32_t written = 1000000000;
  std::optional<std::uint16_t> parent;
};

class ListingTest : public SessionStoreTest {
 protected:
  // Texts are written before the session user logs in, or by the user.
  std::uint16_t WriteText(std::uint16_t author, std::vector<std::uint16_t> receivers, std::string subject = "Test",
                          std::optional<std::uint16_t> parent = std::nullopt) {
    NewText t;
    t.author = author;
    t.receivers = std::move(receivers);
    t.subject = std::move(subject);
    t.parent = parent;
    return WriteText(t);
  }
  std::uint16_t WriteText(const NewText& t) {
    common::TextStore& texts = board::Board().texts;
    const std::uint32_t when = t.written;
    texts.SetClock([when] { return when; });
    common::TextHeader h;
    h.Author = t.author;
    h.AuthorName = common::StoredAuthorName(board::Board().names.Name(t.author));
    h.Subject = t.subject;
    if (t.parent) {
      common::TextHeader p;
      EXPECT_TRUE(texts.mGetHeader(*t.parent, p, common::kTextHeader));
      h.Parent = *t.parent;
      h.ParentAuthor = p.Author;
      h.ToName = p.AuthorName;
      h.TextFlags |= common::kTextIsReply;
    }
    std::vector<std::uint16_t> receivers = t.receivers;
    const std::string body = t.body;
    const std::uint32_t global =
        texts.AddText(h, receivers, [&body](common::BodyAppender& out) { return out.Append(body); });
    EXPECT_NE(global, 0u) << t.subject;
    texts.SetClock({});
    return static_cast<std::uint16_t>(*board::Board().system.git.GitFind(global, board::Board().system.record.TextCount));
  }

  // The user joins the conferences and stands in the first of them.
  void LogInAs(std::uint16_t number, std::uint8_t level, std::initializer_list<std::uint16_t> conferences) {
    LogIn(number);
    board::CurrentUser().user.record.Level = level;
    for (std::uint16_t c : conferences) Join(c);
    GoToConf(conferences.size() ? *conferences.begin() : number, true);
  }

  // Runs `handler` with the command line's argument; returns what it showed.
  // Script every key the command will ask for, the last RETURN included: a
  // dialogue that asks again after the keys ran out waits for ever.
  std::string Run(void (*handler)(std::uint16_t), std::uint16_t arg, std::string_view argument,
                  std::string_view keys = "") {
    board::Program().argBuffer = std::string(argument);
    keys_.Type(keys);
    ClearSeen();
    handler(arg);
    terminal::ProcessOutput().State().outputAborted = false;
    return Seen();
  }

  std::vector<std::uint16_t> ListOf(std::uint16_t conference) {
    common::ConferenceRecord c;
    EXPECT_EQ(board::BoardConferences().LoadConf(conference, c, common::kConfTextList), 0);
    std::vector<std::uint16_t> list = c.TextList.value_or(std::vector<std::uint16_t>{});
    board::BoardConferences().ucSaveConf(conference, c, true);
    return list;
  }

  // The store check over the files as the session left them.
  std::vector<std::string> CheckedStore() {
    common::SaveSystem(board::Board().system.record, &board::Board().system.git);
    board::CloseTextStore();
    std::vector<std::string> problems = common::CheckStore(dir_);
    board::OpenTextStore();
    return problems;
  }
};

inline bool Shows(const std::string& seen, std::string_view cp437) { return seen.find(cp437) != std::string::npos; }

}  // namespace kvix::reading::testing
