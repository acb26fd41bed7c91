// kvix/parser/command_matching_test.cpp: which row a typed line names, on
// the board's own command table.
#include "kvix/parser/command_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvix/parser/command_table.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

std::string RowName(int row) {
  return row < 0 ? "<none>" : CommandTable()[static_cast<std::size_t>(row)].displayName;
}

// With a null displayName the loop skips the argument check, so those cases leave argument empty.
struct UniqueCase {
  const char* typed;
  std::uint8_t level;
  const char* displayName;  // nullptr: nothing matches
  const char* argument;
};

TEST(CommandMatchingTest, TypedLinesNameOneRowWithItsArgument) {
  // The same text can win or lose by level alone: "radera anv" finds nothing at 8 and its row at
  // 9, while "shutdown" is a level 10 row and stays hidden at 9.
  const UniqueCase cases[] = {
      {"n t", 10, "(Läsa) nästa text"_cp437, ""},
      {"{ndra l|senord", 10, "Ändra lösenord"_cp437, ""},         // 7-bit Swedish
      {"LÄSA 12"_cp437, 10, "Läsa (text)"_cp437, "12"},                  // case folded, argument kept
      {"läsa  Ett Två"_cp437, 10, "Läsa (text)"_cp437, "Ett Två"_cp437},  // argument keeps its case
      {"läsa abc"_cp437, 10, "Läsa (text)"_cp437, "abc"},                // rejected kind still wins alone
      {"lista kommandon lista", 1, "Lista kommandon", "lista"},
      {"tiden nu", 10, nullptr, ""},                               // kind 0 takes nothing
      {"   ", 10, nullptr, ""},
      {"\x01n t", 10, nullptr, ""},                                // ends at the control character
      {"radera anv", 8, nullptr, ""},                              // level 9 row invisible
      {"radera anv", 9, "Radera användare"_cp437, ""},
      {"shutdown", 9, nullptr, ""},
  };
  for (const UniqueCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // The prepared line is kept because scoring reads its lowered form while the argument must
    // come back with the case typed.
    const TypedLine line = PrepareLine(c.typed);
    const Candidates got = ScoreCommands(line.lowered, CommandTable(), c.level);
    if (c.displayName == nullptr) {
      EXPECT_EQ(got.bestScore, 0) << RowName(got.slots[0].row);
      continue;
    }
    // ASSERT ends the test here, since slot 0 is the single answer only when exactly one row is
    // tied.
    ASSERT_EQ(got.tied, 1u);
    EXPECT_EQ(RowName(got.slots[0].row), c.displayName);
    EXPECT_EQ(ArgumentOf(line, got.slots[0]), c.argument);
  }
}

std::vector<std::string> Shown(const Candidates& c) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c.Shown(); ++i) names.push_back(RowName(c.slots[i].row));
  return names;
}

TEST(CommandMatchingTest, TiesListTheRowsInTableOrder) {
  // Row 98 comes before row 99 in the table, so "Ändra lapp" must be listed first.
  EXPECT_EQ(Shown(ScoreCommands(PrepareLine("ä l"_cp437).lowered, CommandTable(), 10)),
            (std::vector<std::string>{"Ändra lapp"_cp437, "Ändra lösenord"_cp437}));
  const Candidates next = ScoreCommands(PrepareLine("n").lowered, CommandTable(), 10);
  // The six are the "nästa ..." rows. "nätbrev" also starts with n, but as a one-word name it
  // scores lower, as "läsa" does for "l".
  EXPECT_EQ(next.tied, 6u);
  EXPECT_EQ(Shown(next).front(), "(Gå till) nästa möte"_cp437);
  // "l" scores 2 with every "lista ..." row and only 1 with "läsa".
  for (const std::string& name : Shown(ScoreCommands("l", CommandTable(), 10))) {
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(name.rfind("Lista", 0), 0u) << name;
  }
}

TEST(CommandMatchingTest, MoreThanEightTiesOverwriteTheSlotsInTurn) {
  std::vector<std::string> lista;
  for (const CommandRecord& row : ActiveRows(CommandTable())) {
    // Rows are collected in table order, so lista[k] is the row that ties as number k, counted
    // from 0.
    if (row.matchName.rfind("lista ", 0) == 0) lista.push_back(row.displayName);
  }
  // Must hold before going on, because the expected list below indexes up to lista[20].
  ASSERT_EQ(lista.size(), 21u);
  const Candidates got = ScoreCommands("lista", CommandTable(), 10);
  EXPECT_EQ(got.tied, 21u);
  // Slot k mod 8: the 17th to 21st rows, then the 14th to 16th.
  EXPECT_EQ(Shown(got), (std::vector<std::string>{lista[16], lista[17], lista[18], lista[19], lista[20],
                                                  lista[13], lista[14], lista[15]}));
}

TEST(CommandMatchingTest, TableHoldsTheBuiltinRowsAndEndsAtTheFirstFreeExternalRow) {
  // The table is shared by the whole process, so rows added elsewhere would upset the counts
  // below.
  ResetCommandTable();
  EXPECT_EQ(ActiveRows(CommandTable()).size(), kBuiltinRows);
  EXPECT_EQ(CommandTable()[0].displayName, "?");
  EXPECT_EQ(CommandTable()[105].matchName, "ändra terminal"_cp437);
  EXPECT_EQ(CommandTable()[48].arg, 2);  // "(Läsa) nästa text"
  // The match name is passed in mixed case so that the check on it below proves the lower-casing.
  ASSERT_TRUE(AddExternalRow(7, 2, "Spela dörr"_cp437, "Spela DÖRR"_cp437, nullptr));
  EXPECT_EQ(ActiveRows(CommandTable()).size(), kBuiltinRows + 1);
  EXPECT_EQ(CommandTable()[kBuiltinRows].matchName, "spela dörr"_cp437);
  // Level 2 equals the row's own level, which shows that the limit is inclusive.
  const Candidates got = ScoreCommands("sp d", CommandTable(), 2);
  ASSERT_EQ(got.tied, 1u);
  EXPECT_EQ(got.slots[0].row, static_cast<int>(kBuiltinRows));
  ResetCommandTable();
}

}  // namespace
}  // namespace kvix::parser
