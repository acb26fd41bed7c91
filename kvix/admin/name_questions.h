// kvix/admin/name_questions.h: the two name questions that creating users
// and conferences share: the name (unique, of the name class) and the real
// name.
#pragma once

#include <cstdint>
#include <string>

namespace kvix::admin {

// Asks a new name for user or conference `number` ("Namn: ", or
// "Mötesnamn: " from 513 on), starting from `name`, until it is acceptable.
// With `save` a changed name is written to the name table at once. Returns 0
// (the name in `name`), or -1 when the user gave an empty reply.
int AskName(bool save, std::uint16_t number, std::string& name);

// "Riktigt namn: " starting from `realName`; -1 for an empty reply (nothing
// changed), else 0 with the reply stored.
int AskRealName(std::string& realName);

}  // namespace kvix::admin
