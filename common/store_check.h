// common/store_check.h: a read-only check of a store's consistency, for the
// setup program's "check" and for tests of everything that writes the store.
//
// What is checked (everything the record routines keep true between calls):
//  - the system record and the GIT can be read; GIT entries 0..TextCount-1
//    equal the headers' `Gn`, carry bit 31 exactly for deleted headers, rise
//    strictly and stay below `NextText`;
//  - every live header has 1-25 receivers, each a user 1..TopUser or a
//    conference 513..TopConf, and at most 50 comments, each a newer text
//    below `TextCount`; `Parent` is none or an older text; its body, receiver
//    spill and comment spill lie inside their files;
//  - every conference 1..TopUser and 513..TopConf is erased exactly when its
//    name is free or starts with "("; a live conference's text list is
//    strictly ascending, below `TextCount`, holds every live text that names
//    it as receiver, and lies with its rights list inside its file; no two
//    live lists share room; `ExportMark` is none or at most the list length.
// Nothing is changed and nothing is fatal: a missing or short file is one
// more problem in the list.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace common {

// One line of text per problem found; empty when the store is consistent.
std::vector<std::string> CheckStore(const std::filesystem::path& dir);

}  // namespace common
