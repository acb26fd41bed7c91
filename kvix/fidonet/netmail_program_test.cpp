// Netmail through a real line: a store made by kvixsetup with the small
// nodelist and pointlist of testdata/ compiled into it, lined on loopback,
// the kvix binary, and a caller who writes netmail, a file request and
// file attaches.
//
// The store: own addresses 2:200/1 and 2:201/100; the sysop (1); Ada (2)
// with the netmail and file request privileges; Bo (3) without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/text_header.h"
#include "common/text_store.h"
#include "common/user_record.h"
#include "common/user_store.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/prompt_caller_test_support.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace kvix::fidonet {
namespace {

namespace fs = std::filesystem;
using namespace platform::cp437_literals;
using parser::testing::BinaryPath;
using parser::testing::ScriptedCall;
using reading::testing::Latin1;
using reading::testing::Has;
using reading::testing::PromptCaller;
using reading::testing::StoreChecks;
using reading::testing::StoreFiller;

constexpr char kPassword[] = "hemlig";

fs::path TestData(const char* name) { return fs::path(BBS_SOURCE_DIR) / "kvix/fidonet/testdata" / name; }

void FillStore(const fs::path& store, bool crashMail = false) {
  const std::string setup = BinaryPath("kvixsetup").string();
  {
    // The block ends the filler, and with it its hold on the store, before kvixsetup is run on the
    // same directory.
    StoreFiller f(store);
    f.System().AkaCount = 2;
    // The order matters: the tests compare TextAka with these indexes, so 1 means 2:201/100.
    f.System().Aka[0] = {2, 200, 1, 0};
    f.System().Aka[1] = {2, 201, 100, 0};
    f.System().AkaNetName[0] = "fidonet";
    f.System().AkaNetName[1] = "fidonet";
    f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
    f.AddUser(2, "Ada Abrahamsson", kPassword, 5, {});
    f.AddUser(3, "Bo Bengtsson", kPassword, 5, {});
    // Ada is loaded back with all her parts so that only the privilege bits change. Each privilege
    // is the bit whose number is its enum value.
    common::User ada = common::LoadUser(2, common::kAllParts, f.System().GitCapacity);
    ada.record.Privileges |= 1u << static_cast<unsigned>(common::Privilege::kNetmail);
    ada.record.Privileges |= 1u << static_cast<unsigned>(common::Privilege::kFileRequest);
    if (crashMail) ada.record.Privileges |= 1u << static_cast<unsigned>(common::Privilege::kCrashMail);
    ada.UserDirty |= common::kUserChanged;
    common::SaveUser(2, ada, true);
  }
  // Compiles the nodelist and pointlist into the store; the node names, unknown nets and crash
  // questions the tests expect come from these two lists.
  ASSERT_EQ(platform::RunProgram({setup, {"nodelist", store.string(), TestData("NODELIST.358").string(),
                                          TestData("POINTS.358").string()}}),
            0);
  // NEWS.ZIP is the one regular file in the attach directory. LINK.ZIP also lies there but leads
  // to secret.txt, outside it.
  fs::create_directories(store / "files/attach");
  std::ofstream(store / "files/attach/NEWS.ZIP") << "PK";
  std::ofstream(store / "secret.txt") << "not for sending";
  fs::create_symlink(store / "secret.txt", store / "files/attach/LINK.ZIP");
}

// Backspaces over the starting text a prompt offers again.
std::string Erase(std::string_view shown) { return std::string(shown.size(), '\b'); }

// The index counts from 0, so "Text 1" on the screen is index 0 here. A failed read is recorded
// but still returns an empty header, and the checks that follow then fail as well.
common::TextHeader Header(const fs::path& store, std::uint16_t index) {
  StoreFiller f(store);
  common::TextHeader h;
  EXPECT_TRUE(f.Texts().mGetHeader(index, h, common::kTextHeader));
  return h;
}

// The queue holds two bytes for each netmail, the text's index with the low byte first: after
// texts 1 and 2 it reads 0, 0, 1, 0.
std::string Queue(const fs::path& store) { return parser::testing::ReadWholeFile(store / "dat/netmail.dat"); }

// Writes a text of one line and saves it. It fits only where no question comes between "!spara"
// and the saved message; the crash mail test spells those steps out instead.
void Save(PromptCaller& caller, const char* saved) {
  ASSERT_TRUE(caller.TypeUntil("Hej.", "  2:"));
  EXPECT_TRUE(Has(caller.Type("!spara"), saved));
}

TEST(NetmailProgramTest, NetmailToListedAndUnlistedNodesIsStoredAndQueued) {
  ScriptedCall call("netmail_write");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));

  // An address as the argument: the node's sysop is the addressee.
  std::string seen;
  ASSERT_TRUE(ada.TypeUntil("nätbrev 2:201/101", "Ärende: ", &seen)) << seen;
  // The point left out of the typed address is shown as 0.
  EXPECT_TRUE(Has(seen, "2:201/101.0, Kista BBS")) << seen;
  ASSERT_TRUE(ada.TypeUntil("Till Kista", "  1:"));
  Save(ada, "Text 1 sparad.");
  // The length is given because the bytes are zeros, at which a plain literal would end.
  EXPECT_EQ(Queue(call.Store()), std::string("\0\0", 2));

  // A name, an unlisted net refused once, then a point of a listed boss.
  ASSERT_TRUE(ada.TypeUntil("nätbrev", "Namn   : "));
  // A name that starts with a digit is refused, and the prompt offers it again; the next answer
  // has to erase it first.
  ASSERT_TRUE(ada.TypeUntil("1Hugo", "Namn   : ", &seen));
  EXPECT_TRUE(Has(seen, "Ogiltigt namn.")) << seen;
  ASSERT_TRUE(ada.TypeUntil(Erase("1Hugo") + "Hedda Point", "Adress : "));
  ASSERT_TRUE(ada.TypeUntil("2:999/1", "vill du skicka brevet ändå?", &seen));
  EXPECT_TRUE(Has(seen, "Okänt nät.")) << seen;
  // Saying no leads back to the address prompt, not out of the command.
  ASSERT_TRUE(ada.Until("n", "Adress : "));
  // The zone is left out and comes back as 2, in line with ParseAddress, which keeps the fields a
  // text does not name.
  ASSERT_TRUE(ada.TypeUntil("201/100.7", "Ärende: ", &seen));
  EXPECT_TRUE(Has(seen, "2:201/100.7, Hub Point")) << seen;
  ASSERT_TRUE(ada.TypeUntil("Till punkten", "  1:"));
  Save(ada, "Text 2 sparad.");
  EXPECT_EQ(Queue(call.Store()), std::string("\0\0\1\0", 4));

  // Not listed as the argument, and an address out of range: nothing written.
  std::string reply = ada.Type("nätbrev 2:201/106");
  EXPECT_TRUE(Has(reply, "Nod 2:201/106.0 finns inte i nodlistan.")) << reply;
  // 65536 is one above the highest node number, so a value that wrapped would turn into node 0
  // instead of being refused.
  reply = ada.Type("nätbrev 2:201/65536");
  EXPECT_TRUE(Has(reply, "Ogiltig adress.")) << reply;
  ada.LogOut();
  // Still two entries of two bytes: neither of the refused commands added one.
  EXPECT_EQ(Queue(call.Store()).size(), 4u);
  common::TextHeader h = Header(call.Store(), 0);
  EXPECT_EQ(h.FidoAddr, (common::TextHeader::Address{2, 201, 101, 0}));
  EXPECT_EQ(h.TextAka, 1);  // 2:201/100 shares the net
  // No name was typed for this one, so the addressee can only come from the nodelist; the second
  // keeps the name typed at the prompt.
  EXPECT_EQ(h.ToName, "Kim Kistasson");
  EXPECT_TRUE(h.TextFlags & common::kTextNetmail);
  h = Header(call.Store(), 1);
  EXPECT_EQ(h.FidoAddr, (common::TextHeader::Address{2, 201, 100, 7}));
  EXPECT_EQ(h.TextAka, 1);
  EXPECT_EQ(h.ToName, "Hedda Point");
  EXPECT_TRUE(StoreChecks(call.Store()));
}

TEST(NetmailProgramTest, AttachSendsOnlyFilesOfTheAttachDirectory) {
  ScriptedCall call("netmail_attach");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ASSERT_TRUE(ada.TypeUntil("attach", "Adress : "));
  ASSERT_TRUE(ada.TypeUntil("2:201/101", "Filer : "));
  std::string seen;
  std::string before;
  // A climbing path, an absolute one, a link, a missing file and a drive prefix all get the same
  // answer, so the reply does not tell which files exist. `before` is empty in the first round and
  // then holds the refused name, which the prompt offers again.
  for (const char* name : {"../secret.txt", "/etc/passwd", "LINK.ZIP", "MISSING.ZIP", "C:NEWS.ZIP"}) {
    ASSERT_TRUE(ada.TypeUntil(Erase(before) + name, "Filer : ", &seen)) << name;
    EXPECT_TRUE(Has(seen, "finns inte bland filerna som kan skickas.")) << name << seen;
    before = name;
  }
  // The same name without its drive prefix is accepted, which shows that the prefix was the reason
  // for the last refusal.
  ASSERT_TRUE(ada.TypeUntil(Erase(before) + "NEWS.ZIP", "  1:"));
  Save(ada, "Text 1 sparad.");

  // A request names files of the other system: kept as typed.
  ASSERT_TRUE(ada.TypeUntil("request NODELIST FILES", "Adress : "));
  ASSERT_TRUE(ada.TypeUntil("2:201/101", "Filer : "));
  // The empty answer accepts the names given with the command, which the prompt offers as its
  // starting text.
  ASSERT_TRUE(ada.TypeUntil("", "  1:"));
  Save(ada, "Text 2 sparad.");
  EXPECT_EQ(Queue(call.Store()), std::string("\0\0\1\0", 4));
  ada.LogOut();
  common::TextHeader h = Header(call.Store(), 0);
  // Masked, so that only the bit under test counts and other attributes may be set beside it.
  EXPECT_EQ(h.FidoAttr & 0x0010, 0x0010);
  EXPECT_EQ(h.ToName, "SysOp");
  // An attach stores the path from the store's root rather than the bare name typed; a request
  // stores the names unchanged.
  EXPECT_EQ(h.Subject, "files/attach/NEWS.ZIP");
  h = Header(call.Store(), 1);
  EXPECT_EQ(h.FidoAttr & 0x0800, 0x0800);
  EXPECT_EQ(h.ToName, "SysOp");
  EXPECT_EQ(h.Subject, "NODELIST FILES");
}

TEST(NetmailProgramTest, CrashMailIsOfferedByTheNodesFlags) {
  ScriptedCall call("netmail_crash");
  ASSERT_TRUE(call.Ready());
  // The extra privilege is given in this test alone; in the others Ada lacks it, and Save finds no
  // question in its way.
  FillStore(call.Store(), true);
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  // CM: one question.
  ASSERT_TRUE(ada.TypeUntil("nätbrev 2:201/100", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("Bråttom", "  1:"));
  ASSERT_TRUE(ada.TypeUntil("Hej.", "  2:"));
  ASSERT_TRUE(ada.TypeUntil("!spara", "Skicka som crash mail?"));
  ASSERT_TRUE(ada.Until("j", "Text 1 sparad."));
  // No CM: the second question, said no to.
  ASSERT_TRUE(ada.TypeUntil("nätbrev 2:201/101", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("Inte så bråttom", "  1:"));
  ASSERT_TRUE(ada.TypeUntil("Hej.", "  2:"));
  // Yes to the first question and no to the second must still save the text, only without the
  // crash bit.
  ASSERT_TRUE(ada.TypeUntil("!spara", "Skicka som crash mail?"));
  ASSERT_TRUE(ada.Until("j", "skicka som crash mail ändå?"));
  ASSERT_TRUE(ada.Until("n", "Text 2 sparad."));
  // Private: never offered.
  ASSERT_TRUE(ada.TypeUntil("nätbrev 2:201/102", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("Hemligt", "  1:"));
  // Save expects the message right after "!spara", so a crash question here would make it fail.
  Save(ada, "Text 3 sparad.");
  ada.LogOut();
  // Only the first text carries the bit: the second was turned down at the second question, the
  // third was never asked about.
  EXPECT_EQ(Header(call.Store(), 0).FidoAttr & 0x0002, 0x0002);
  EXPECT_EQ(Header(call.Store(), 1).FidoAttr & 0x0002, 0);
  EXPECT_EQ(Header(call.Store(), 2).FidoAttr & 0x0002, 0);
}

TEST(NetmailProgramTest, WithoutThePrivilegesNothingIsAsked) {
  ScriptedCall call("netmail_rights");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  // The address is one that Ada can write to, so the refusal comes from the missing privilege and
  // not from the nodelist.
  EXPECT_TRUE(Has(bo.Type("nätbrev 2:201/101"), "Du har inte rätt att skriva nätbrev."));
  EXPECT_TRUE(Has(bo.Type("attach"), "Du har inte rätt att utföra en file attach."));
  EXPECT_TRUE(Has(bo.Type("request"), "Du har inte rätt att utföra en file request."));
  bo.LogOut();
  // Neither the setup nor the login creates the queue file, so its absence shows that nothing was
  // queued.
  EXPECT_FALSE(fs::exists(call.Store() / "dat/netmail.dat"));
}

}  // namespace
}  // namespace kvix::fidonet
