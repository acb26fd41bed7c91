// kvix/board/board_store.cpp: the link through which the store reads and
// updates the session's tables: a count the session does not know stays
// unknown, and the read count follows the user's bitmap.
#include "kvix/board/board_store.h"

#include <optional>
#include <span>

#include "common/user.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"

namespace kvix::board {
namespace {

// Counts change only when they are known, so an unknown count never becomes
// a wrong known one; the read count follows the user's bitmap.
class SessionLink final : public common::StoreSession {
 public:
  common::ConferenceRecord* CurrentConference(std::uint16_t number) override {
    SessionTables& t = Tables();
    return (number != 0 && number == t.currentConf) ? &t.current : nullptr;
  }
  std::optional<std::uint16_t> CurrentUser() const override {
    const std::uint16_t n = board::CurrentUser().number;
    if (n == 0) return std::nullopt;
    return n;
  }
  std::optional<std::uint8_t> CachedRights(std::uint16_t conference) const override {
    if (conference >= kNumbers || Tables().rights[conference] == kRightsUnknown) return std::nullopt;
    return Tables().rights[conference];
  }
  void CacheRights(std::uint16_t conference, std::uint8_t rights) override {
    if (conference < kNumbers) Tables().rights[conference] = rights;
  }
  void TextInsertedAt(std::uint16_t conference, std::size_t position) override {
    if (conference != Tables().currentConf) return;
    if (Reading().readingPosition > position) Reading().readingPosition = position;
  }
  void ReadingPositionReset(std::uint16_t conference) override {
    if (conference == Tables().currentConf) Reading().readingPosition = 0;
  }
  void TextAdded(std::uint16_t conference, std::uint16_t index) override { Adjust(conference, index, +1); }
  void TextRemoved(std::uint16_t conference, std::uint16_t index) override {
    Adjust(conference, index, -1);
  }
  void ReadingQueuesCleared() override { ResetReading(false); }
  // The writer has read what he wrote: RETURN never offers it to him, and
  // his status counts it among the texts he wrote.
  void AuthorWrote(std::uint16_t index, std::span<const std::uint16_t> receivers, bool counted) override {
    common::User& user = board::CurrentUser().user;
    if (board::CurrentUser().number == 0) return;
    if (user.readBits) common::MarkRead(user, index, receivers, /*countIt=*/false, Tables().counts);
    if (counted) {
      ++user.record.TextsWritten;
      user.UserDirty |= common::kUserChanged;
    }
  }

 private:
  static void Adjust(std::uint16_t conference, std::uint16_t index, int by) {
    SessionTables& t = Tables();
    if (!t.counts.IsKnown(conference)) return;
    t.counts.nMsgs[conference] += by;
    const auto& bits = board::CurrentUser().user.readBits;
    if (bits && bits->IsRead(index)) t.counts.nRead[conference] += by;
  }
};

SessionLink& Link() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static SessionLink& link = *new SessionLink();
  return link;
}

}  // namespace

common::StoreSession& BoardStoreSession() { return Link(); }

common::ConferenceStore& BoardConferences() {
  common::ConferenceStore& store = board::Board().conferences;
  store.SetSession(&Link());
  return store;
}

common::TextStore& BoardTexts() {
  common::TextStore& texts = board::Board().texts;
  texts.SetSession(&Link());
  if (!texts.IsOpen()) board::OpenTextStore();
  return texts;
}

}  // namespace kvix::board
