// common/store_session.h: what the conference and text store tell the
// session about, and ask it.
//
// The store keeps no reading state of its own. The board's session (current
// conference, reading position, unread counts, rights cache, current user)
// implements this interface; the tosser and the setup program use the
// defaults, which know no session. Every call is made after the store's own
// change is complete, so an implementation may read the store again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/conference_record.h"

namespace common {

class StoreSession {
 public:
  virtual ~StoreSession() = default;

  // The session's current conference when it has number `number` (with its
  // text list loaded), else nullptr. The store changes it in place and
  // leaves saving it to the session.
  virtual ConferenceRecord* CurrentConference(std::uint16_t number) {
    (void)number;
    return nullptr;
  }

  // The logged-in user, whose rights are cached per conference.
  virtual std::optional<std::uint16_t> CurrentUser() const { return std::nullopt; }
  // The cached rights of the current user in `conference`, when known.
  virtual std::optional<std::uint8_t> CachedRights(std::uint16_t conference) const {
    (void)conference;
    return std::nullopt;
  }
  virtual void CacheRights(std::uint16_t conference, std::uint8_t rights) {
    (void)conference;
    (void)rights;
  }

  // A text was inserted at `position` of the current conference's list, in
  // front of texts already there: a reading position beyond it must come
  // back to it so the new text is not skipped.
  virtual void TextInsertedAt(std::uint16_t conference, std::size_t position) {
    (void)conference;
    (void)position;
  }
  // A text was removed from the current conference: the reading position
  // goes back to the list's start.
  virtual void ReadingPositionReset(std::uint16_t conference) { (void)conference; }

  // The unread bookkeeping of `conference`, when known, gains or loses a
  // text (its read count too when the current user has read `index`).
  virtual void TextAdded(std::uint16_t conference, std::uint16_t index) {
    (void)conference;
    (void)index;
  }
  virtual void TextRemoved(std::uint16_t conference, std::uint16_t index) {
    (void)conference;
    (void)index;
  }

  // A session starts afresh: selected, searched and marked queues go.
  virtual void ReadingQueuesCleared() {}

  // A header was written: a cached copy of text `index` is stale.
  virtual void HeaderChanged(std::uint16_t index) { (void)index; }

  // A text was saved by the current user (AddText): set its read bit for
  // `receivers`, count it in `TextsWritten` when `counted` (not anonymous),
  // and remember it as the last text written.
  virtual void AuthorWrote(std::uint16_t index, std::span<const std::uint16_t> receivers,
                           bool counted) {
    (void)index;
    (void)receivers;
    (void)counted;
  }

  // The store's own diagnostic lines ("%%% mAddMsg: ..."). Default: the
  // program's report channel.
  virtual void Print(std::string_view text);
};

}  // namespace common
