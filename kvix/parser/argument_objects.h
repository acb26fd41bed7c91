// kvix/parser/argument_objects.h: the things a command's arguments name:
// users, mailboxes, conferences, user flags and help groups (`getObj`),
// texts (`ReadTextNumber`), and the slot reader that fills a command's
// arguments from `argBuffer` or by asking (`getArg`).
//
// Names are abbreviated word by word (`strmatch`); numbers may be given with
// "#", and for mailboxes and conferences with "%". A number between TopUser
// + 1 and 512 never names anything. Deleted names (starting with "(") and
// free numbers never match. In the interactive mode every failure has been
// shown to the user before the result comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kvix/parser/object_lookup.h"

namespace kvix::parser {

// The modes beside object_lookup.h's silent (0) and interactive (3) ones.
inline constexpr int kLookupEach = 1;
inline constexpr int kLookupList = 2;
inline constexpr std::size_t kMaxObjectName = 35;

using ObjectVisitor = std::function<void(int object)>;

// Mode 0: the object or a negative result; 1: `each` for every match and
// then once with -1, result the number of matches; 2: lists every match and
// returns their number; 3: as 0, with messages and a tie resolved by asking
// (-2 after an empty reply). Users, mailboxes and conferences in modes 0 and
// 3 are GetObj's (object_lookup.h); this adds user flags (kObjUserFlag, the
// object is the flag's position 0-21), help groups (kObjHelpGroup) and the
// modes that visit or list every match.
int getObj(std::string_view name, unsigned kinds, int mode, const ObjectVisitor& each = {});

// The name of an object as listings and ties show it.
std::string ObjectName(int object, unsigned kinds);

// One target of getArg, in the order of the format's letters: an object,
// text or number slot writes an int (-1: optional and not given), a string
// slot a std::string, and each "p" takes a prompt name.
class ArgRef {
 public:
  ArgRef(int* number) : number_(number) {}
  ArgRef(std::string* text) : text_(text) {}
  ArgRef(const char* promptName) : promptName_(promptName) {}

 private:
  friend class ArgReader;
  int* number_ = nullptr;
  std::string* text_ = nullptr;
  const char* promptName_ = nullptr;
};

// Letters: u U user, m M mailbox, c C conference, a A mailbox or
// conference, b B user or conference, l L text, i I number, s S the rest;
// upper case is optional; p names the next slot's prompt. At most 6 slots.
// True when every slot was filled.
bool getArg(std::string_view format, std::initializer_list<ArgRef> targets);

// The text index the text names (a global number or the keywords
// "kommenterade", "senaste", "föregående", abbreviated), or -1 after a
// message (silently after an empty reply to the question).
int ReadTextNumber(bool askWhenEmpty, std::string_view text);

// "5" is 5-5, "3-7" 3-7, "-7" lowest-7, "3-" 3-highest, "-" the whole range.
bool ParseRange(std::string_view text, int& lowest, int& highest);

}  // namespace kvix::parser
