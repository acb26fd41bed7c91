// kvix/admin/mailbox.h: a user's mailbox conference (the conference with the
// user's own number) as user creation needs it.
#pragma once

#include <cstdint>
#include <optional>

namespace kvix::admin {

// The lowest user number whose name entry is free and whose mailbox record
// is erased, or nullopt.
std::optional<std::uint16_t> FreeUserNumber();

// Writes the new mailbox of `user` with its defaults: the user its creator
// and member, texts kept 7 days, at most 10 texts, readable and writable by
// its owner only, empty lists of their own at the end of their files.
void CreateMailbox(std::uint16_t user);

}  // namespace kvix::admin
