// kvix/reading/reading_program_test.cpp: reading the board as a caller does,
// through a real line: the store made by kvixsetup and filled through the
// store routines, lined on loopback, the kvix binary, and a caller who
// presses RETURN, gives reading commands and logs out; the read marks and
// marks are then read back from the store.
//
// The store: a letter to Ada in her mailbox; in "Allmänt" a root "Rot" with
// the comments "Ett", "Tva" and "Tre", "Ett" with the comments "Fyra" and
// "Fem" of its own; in "Nyheter" one text "Nyhet". Global numbers follow
// that order: the letter 1, Rot 2, Ett 3, Tva 4, Tre 5, Fyra 6, Fem 7,
// Nyhet 8. Ada sees the board in ISO Latin 1.
#include "kvix/reading/read_commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/prompt_caller_test_support.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using parser::testing::ScriptedCall;
using testing::Has;
using testing::Latin1;
using testing::PromptCaller;
using testing::StoreChecks;
using testing::StoreFiller;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kNyheter = 514;
constexpr std::uint16_t kPresentations = 515;
constexpr std::uint16_t kSysop = 1;
constexpr std::uint16_t kAda = 2;
constexpr std::uint16_t kBo = 3;
constexpr char kPassword[] = "hemlig";
// Scratch stores are named shortly: the system directory's path must fit the
// board's limit.

// The texts of the store, by index.
struct Texts {
  std::uint16_t letter, rot, ett, tva, tre, fyra, fem, nyhet;
};

Texts FillStore(const std::filesystem::path& store) {
  StoreFiller f(store);
  f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
  f.AddConference(kNyheter, "Nyheter", common::kRightsOpen);
  f.AddConference(kPresentations, "Presentationer", common::kRightsOpen);
  f.AddUser(kSysop, "Sysop Sysopsson", kPassword, 10, {});
  f.AddUser(kAda, "Ada Abrahamsson", kPassword, 5, {kAllmant, kNyheter});
  f.AddUser(kBo, "Bo Bengtsson", kPassword, 5, {kAllmant, kNyheter});
  Texts t{};
  t.letter = f.Write(kSysop, {kAda}, "Brevet");
  t.rot = f.Write(kBo, {kAllmant}, "Rot");
  t.ett = f.Write(kBo, {kAllmant}, "Ett", t.rot);
  t.tva = f.Write(kSysop, {kAllmant}, "Tva", t.rot);
  t.tre = f.Write(kBo, {kAllmant}, "Tre", t.rot);
  t.fyra = f.Write(kSysop, {kAllmant}, "Fyra", t.ett);
  t.fem = f.Write(kBo, {kAllmant}, "Fem", t.ett);
  t.nyhet = f.Write(kBo, {kNyheter}, "Nyhet");
  return t;
}

// One line typed (empty: RETURN), a text its reply must show, and the
// command the next prompt must offer (empty: not checked).
struct Step {
  const char* typed;
  const char* shows;
  const char* nextPrompt;
};

void RunSteps(PromptCaller& caller, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("typed \"") + step.typed + "\"");
    const std::string reply = caller.Type(step.typed);
    EXPECT_TRUE(Has(reply, step.shows)) << "expected \"" << step.shows << "\" in: " << reply;
    if (*step.nextPrompt) {
      EXPECT_TRUE(Has(reply, step.nextPrompt)) << "prompt: " << reply;
    }
  }
}

TEST(ReadingProgramTest, ReturnReadsTheMailboxThenEachTreeDepthFirstThenTheNextConferenceThenTellsTheTime) {
  ScriptedCall call("reading_return");
  ASSERT_TRUE(call.Ready());
  const Texts t = FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  EXPECT_TRUE(Has(ada.FirstPrompt(), "Du befinner dig i Brevlådan")) << ada.FirstPrompt();
  EXPECT_TRUE(Has(ada.FirstPrompt(), "(Läsa) nästa text")) << ada.FirstPrompt();
  RunSteps(ada, {
                    {"", "kropp-Brevet", "(Gå till) nästa möte"},
                    {"", "Du befinner dig i Allmänt", "(Läsa) nästa text"},
                    {"", "kropp-Rot", "(Läsa) nästa kommentar"},
                    {"", "kropp-Ett", "(Läsa) nästa kommentar"},
                    {"", "kropp-Fyra", "(Läsa) nästa kommentar"},
                    {"", "kropp-Fem", "(Läsa) nästa kommentar"},
                    {"", "kropp-Tva", "(Läsa) nästa kommentar"},
                    {"", "kropp-Tre", "(Gå till) nästa möte"},
                    {"", "Du befinner dig i Nyheter", "(Läsa) nästa text"},
                    {"", "kropp-Nyhet", "(Se) tiden"},
                    {"", "Klockan är", "(Se) tiden"},
                });
  ada.LogOut();

  // The read marks reached "dat/ubitm.dat"; the next login finds nothing new.
  const common::User stored = testing::LoadStoredUser(call.Store(), kAda);
  ASSERT_TRUE(stored.readBits);
  for (std::uint16_t index : {t.letter, t.rot, t.ett, t.tva, t.tre, t.fyra, t.fem, t.nyhet}) {
    EXPECT_TRUE(stored.readBits->IsRead(index)) << "text index " << index;
  }
  EXPECT_TRUE(StoreChecks(call.Store()));
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  EXPECT_TRUE(Has(ada.FirstPrompt(), "(Se) tiden")) << ada.FirstPrompt();
  ada.LogOut();
}

// "alla" reads on without a prompt until RETURN would only tell the time.
TEST(ReadingProgramTest, ReadAllShowsEveryUnreadTextInTheReturnOrderWithoutAPrompt) {
  ScriptedCall call("reading_all");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  const std::string reply = ada.TypeAndAnswer("alla", "Vill du läsa alla olästa texter?", "j");
  std::size_t at = 0;
  for (const char* body : {"kropp-Brevet", "Du befinner dig i Allm", "kropp-Rot", "kropp-Ett", "kropp-Fyra",
                           "kropp-Fem", "kropp-Tva", "kropp-Tre", "Du befinner dig i Nyheter", "kropp-Nyhet"}) {
    SCOPED_TRACE(body);
    const std::size_t found = reply.find(body, at);
    ASSERT_NE(found, std::string::npos) << reply;
    at = found + 1;
  }
  EXPECT_TRUE(Has(reply, "(Se) tiden")) << reply;
  ada.LogOut();
}

TEST(ReadingProgramTest, TreeCommandsListSkipAndRereadTheWholeTree) {
  ScriptedCall call("reading_tree");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  {
    StoreFiller f(call.Store());
    common::User ada = common::LoadUser(kAda, common::kAllParts, f.System().GitCapacity);
    ada.record.UserFlags |= 1U << static_cast<unsigned>(common::UserFlag::kShortHeaders);
    ada.UserDirty |= common::kUserChanged;
    common::SaveUser(kAda, ada, true);
  }
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  const std::string listed = ada.Type("lista träd 6");
  // The root, then each comment from the last to the first with its subtree.
  std::size_t at = 0;
  for (const char* subject : {" Rot", " Tre", " Tva", " Ett", " Fem", " Fyra"}) {
    SCOPED_TRACE(subject);
    const std::size_t found = listed.find(subject, at);
    ASSERT_NE(found, std::string::npos) << listed;
    at = found + 1;
  }
  EXPECT_TRUE(Has(listed, "Trädet består av sex texter.")) << listed;
  const std::string branch = ada.Type("lista gren 3");
  const std::size_t fem = branch.find(" Fem"), fyra = branch.find(" Fyra");
  EXPECT_TRUE(branch.find(" Ett") < fem && fem < fyra && fyra != std::string::npos) << branch;
  EXPECT_EQ(branch.find(" Rot"), std::string::npos) << branch;
  EXPECT_TRUE(Has(branch, "Trädet består av tre texter.")) << branch;
  RunSteps(ada, {
                    {"gå allmänt", "Du befinner dig i Allmänt", "(Läsa) nästa text"},
                    {"hoppa träd 4", "Hoppade över sex texter.", "(Gå till) nästa möte"},
                    {"hoppa träd 4", "Hoppade inte över några texter.", "(Gå till) nästa möte"},
                    {"återse träd 7", "Oläste sex texter.", "(Läsa) nästa kommentar"},
                    {"", "kropp-Ett", "(Läsa) nästa kommentar"},
                    {"", "kropp-Fyra", "(Läsa) nästa kommentar"},
                    {"återse gren 3", "kropp-Ett", "(Läsa) nästa kommentar"},
                    {"", "kropp-Fyra", "(Läsa) nästa kommentar"},
                    // The re-read branch is done; the rest of the tree waits in the conference.
                    {"", "kropp-Fem", "(Läsa) nästa text"},
                    {"återse första", "kropp-Rot", ""},
                    {"återse kommenterade", "Texten är ingen kommentar.", ""},
                    {"läsa 7", "kropp-Fem", ""},
                    {"återse kommenterade", "kropp-Ett", ""},
                    {"igen", "kropp-Ett", ""},
                    {"återse senaste", "kropp-Fem", ""},
                });
  // Ada wants short headers; "hela" gives the long one with the ISO date.
  const std::string brief = ada.Type("läsa 2");
  EXPECT_TRUE(Has(brief, "kropp-Rot")) << brief;
  EXPECT_EQ(brief.find("Text 2 "), std::string::npos) << brief;
  const std::string whole = ada.Type("hela 2");
  EXPECT_TRUE(Has(whole, "kropp-Rot")) << whole;
  EXPECT_TRUE(std::regex_search(whole, std::regex("Text 2 [0-9]+-[0-9][0-9]-[0-9][0-9] "))) << whole;
  EXPECT_EQ(whole.find("Idag"), std::string::npos) << whole;
  ada.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));
}

TEST(ReadingProgramTest, OnlyKeepsTheNewestUnreadAndKeepUnreadHoldsFiftyTextsForTheNextSession) {
  ScriptedCall call("reading_unread");
  ASSERT_TRUE(call.Ready());
  const Texts t = FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  RunSteps(ada, {
                    {"gå allmänt", "Du befinner dig i Allmänt", "(Läsa) nästa text"},
                    {"endast 0", "Du har inga olästa.", "(Gå till) nästa möte"},
                    {"endast 2", "varav två olästa.", "(Läsa) nästa text"},
                    {"", "kropp-Fyra", "(Läsa) nästa text"},
                    {"", "kropp-Fem", "(Gå till) nästa möte"},
                });
  for (int i = 1; i <= 50; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Has(ada.Type("oläst 2"), "Texten oläst."));
  }
  EXPECT_TRUE(Has(ada.Type("oläst 3"), "Du kan inte oläsa fler texter denna session."));
  ada.LogOut();
  const common::User stored = testing::LoadStoredUser(call.Store(), kAda);
  ASSERT_TRUE(stored.readBits);
  EXPECT_FALSE(stored.readBits->IsRead(t.rot)) << "kept unread for the next session";
  EXPECT_TRUE(stored.readBits->IsRead(t.ett));
  EXPECT_TRUE(stored.readBits->IsRead(t.fem));
  EXPECT_TRUE(StoreChecks(call.Store()));
}

TEST(ReadingProgramTest, MarksAreKeptAndReviewedAndAnotherUsersListShowsOnlyWhatTheViewerMayRead) {
  ScriptedCall call("reading_marks");
  ASSERT_TRUE(call.Ready());
  const Texts t = FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  RunSteps(ada, {
                    {"markera 1", "Text 1 markerad.", ""},
                    {"markera 3", "Text 3 markerad.", ""},
                    {"markera 3", "Text 3 är redan markerad.", ""},
                    {"avmarkera 4", "Text 4 är inte markerad.", ""},
                    {"lista markerade", "Markerade texter för Ada Abrahamsson", ""},
                    {"återse markerade", "Du har två markerade texter.", "(Läsa) nästa markerade"},
                    {"", "kropp-Brevet", "(Läsa) nästa markerade"},
                    {"återse markerade", "Avbryter.", ""},
                    {"markera 4", "Text 4 markerad.", ""},
                    {"avmarkera 4", "Text 4 avmarkerad.", ""},
                });
  ada.LogOut();
  const common::User stored = testing::LoadStoredUser(call.Store(), kAda);
  ASSERT_TRUE(stored.markedList);
  EXPECT_EQ(*stored.markedList, (std::vector<std::uint16_t>{t.letter, t.ett}));

  // Bo may not read Ada's letter: its line is left out and counted.
  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  const std::string listed = bo.Type("lista markerade ada");
  EXPECT_TRUE(Has(listed, "Markerade texter för Ada Abrahamsson")) << listed;
  EXPECT_TRUE(Has(listed, " Ett")) << listed;
  EXPECT_FALSE(Has(listed, "Brevet")) << listed;
  EXPECT_TRUE(Has(listed, "Utelämnade en markerad text som du inte har rätt att läsa.")) << listed;
  bo.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));
}

TEST(ReadingProgramTest, PresentationsAndNotesAreShownFromTheirConferences) {
  ScriptedCall call("reading_presentations");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  {
    StoreFiller f(call.Store());
    f.System().PresentationConf = kPresentations;
    const std::uint16_t index = f.Write(kBo, {kPresentations}, "Presentation av Bo");
    common::User bo = common::LoadUser(kBo, common::kAllParts, f.System().GitCapacity);
    bo.record.Presentation = index + 1;  // a fresh store numbers its texts from 1
    bo.record.Note = 4711;
    bo.UserDirty |= common::kUserChanged;
    common::SaveUser(kBo, bo, true);
  }
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  RunSteps(ada, {
                    {"återse presentation bo", "kropp-Presentation av Bo", ""},
                    {"återse presentation sysop", "Sysop Sysopsson har ingen presentation.", ""},
                    {"återse lapp bo", "Det finns inget möte för lappar.", ""},
                });
  ada.LogOut();
}

}  // namespace
}  // namespace kvix::reading
