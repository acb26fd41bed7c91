// An echo conference created from inside the board, as a new sysop would:
// the store and its link set up with kvixsetup, the conference, its echo tag
// and export list made in the board's own settings menu through a real line,
// then the real tosser carrying a packet for the new tag into it and sending
// a text written there to the link. Before it, a local conference takes the
// number at which the tosser had placed a pass-through area; that area's mail
// must go on passing through and never land in either new conference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/system_record.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"
#include "platform/process/run_program.h"
#include "toss/bundles.h"
#include "toss/dup_ring.h"
#include "toss/packet_header.h"
#include "toss/packet_writer.h"
#include "tools/setup_command.h"

namespace tools {
namespace {

using namespace platform::cp437_literals;
using kvix::parser::testing::BinaryPath;
using kvix::parser::testing::ReadWholeFile;
using kvix::parser::testing::ScriptedCall;

namespace fs = std::filesystem;

constexpr std::uint16_t kLocalConference = 515;  // above Allmänt and Nyheter of a new store
constexpr std::uint16_t kNewConference = 516;
constexpr char kPassword[] = "hemlig";

void PutText(std::array<std::byte, toss::kNameBlockSize>& block, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) block[at + i] = std::byte(static_cast<unsigned char>(text[i]));
}

// One echomail message of `tag` from the link 2:201/200 to us, 2:201/100.
std::string PacketFromLink(std::string_view tag, std::string_view msgid, std::string_view text) {
  const common::FidoAddress from{2, 201, 200, 0};
  common::FidoLink to;
  to.address = {2, 201, 100, 0};
  to.Password = "PKTPW";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const auto header = toss::EncodePacketHeader(from, to, utc);
  std::array<std::byte, toss::kNameBlockSize> names{};
  PutText(names, 0, "01 Jan 24  12:00:00");
  PutText(names, 21, "All");
  PutText(names, 58, "Sven Svensson");
  PutText(names, 95, msgid);  // the subject: each message its own, or the dupe check takes it
  const std::string body = "\x01MSGID: 2:201/200 " + std::string(msgid) + "\r" + std::string(text) +
                           "\r--- x\r * Origin: Peer (2:201/200)\rSEEN-BY: 201/200\r\x01PATH: 201/200\r";
  const std::string message = toss::EncodePackedMessage(from, to.address, names, tag, body);
  return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + message + std::string(2, '\0');
}

int Toss(const fs::path& store, const char* command) {
  EXPECT_EQ(setenv("KVIX", store.c_str(), 1), 0);
  return platform::RunProgram({BinaryPath("toss").string(), {command}});
}

std::uint16_t ConfTexts(const fs::path& store, std::uint16_t conference) {
  const std::string heads = ReadWholeFile(store / "dat/confhead.dat");
  return platform::GetU16(std::as_bytes(std::span(heads)), conference * 235u + 108u);
}

// Everything the outbound holds, the packets inside bundles unpacked (a new
// store's links pack with zip).
std::string Outbound(const fs::path& store) {
  std::string all;
  const fs::path unpacked = store.parent_path() / "unpacked";
  for (const auto& e : fs::recursive_directory_iterator(store / "outbound")) {
    if (!e.is_regular_file()) continue;
    all += ReadWholeFile(e.path());
    if (!toss::IsBundleName(e.path().filename().string())) continue;
    const fs::path into = unpacked / e.path().filename();  // packets of two bundles may share a name
    fs::create_directories(into);
    EXPECT_EQ(platform::RunProgram({"unzip", {"-qq", "-d", into.string(), e.path().string()}}), 0);
  }
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(unpacked, ec))
    if (e.is_regular_file()) all += ReadWholeFile(e.path());
  fs::remove_all(unpacked, ec);
  return all;
}

bool StoreChecks(const fs::path& store) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

TEST(ConferenceEchoProgramTest, AnEchoMadeInTheBoardsMenuIsTossedIntoAndScannedOut) {
  ScriptedCall call("conference_echo");
  ASSERT_TRUE(call.Ready());
  const fs::path store = call.Store();
  const fs::path settings = store.parent_path() / "echo.txt";
  std::ofstream(settings, std::ios::binary)
      << "aka.count = 1\naka.1.address = 2:201/100\naka.1.network = fidonet\n"
      << "fido.link.1.address = 2:201/200\nfido.link.1.password = PKTPW\n"
      << "fido.link.2.address = 2:201/300\n"
      << "passthru.1.tag = PASS.AREA\npassthru.1.distribution = 2:201/200, 2:201/300\n"
      << "passthru.1.address = 2:201/100\n";
  ASSERT_EQ(platform::RunProgram({BinaryPath("kvixsetup").string(), {"apply", store.string(), settings.string()}}),
            0);
  {
    kvix::reading::testing::StoreFiller f(store);
    f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
    common::User sysop = common::LoadUser(1, common::kAllParts, f.System().GitCapacity);
    sysop.record.Privileges = 0x7F;
    sysop.UserDirty |= common::kUserChanged;
    common::SaveUser(1, sysop, true);
  }
  // The tosser numbers the pass-through area right above the conferences.
  std::ofstream(store / "inbound/00000001.PKT", std::ios::binary)
      << PacketFromLink("PASS.AREA", "00000001", "Genom en gang.");
  ASSERT_EQ(Toss(store, "TOSS"), 0) << ReadWholeFile(store / "log/TOSS.LOG");
  auto logIn = [&] {
    ASSERT_TRUE(call.Dial());
    call.StartBoard("-p1 -b38400");
    ASSERT_TRUE(call.WaitFor("Anv{ndarnamn: "));
    call.Send("Sysop Sysopsson\r");
    ASSERT_TRUE(call.WaitFor("L|senord    : "));
    call.Send(std::string(kPassword) + "\r");
    ASSERT_TRUE(call.WaitFor(" = \x1b[36m"));
  };
  auto logOut = [&] {
    call.Send("logga\r");
    ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
    call.Send("j");
    EXPECT_EQ(call.Finish(), 2) << call.Console() << call.Log();
    EXPECT_TRUE(StoreChecks(store));
  };

  // A local conference takes the number the pass-through area had.
  logIn();
  call.Send("skapa m\xf6te Lokal\r");
  ASSERT_TRUE(call.WaitFor("M\xf6tesnamn: "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("Int. ECHO"));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("V\xe4lj 1-"));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("vill du bli det"));
  call.Send("n");
  ASSERT_TRUE(call.WaitFor(" = \x1b[36m"));
  logOut();
  std::ofstream(store / "inbound/00000004.PKT", std::ios::binary)
      << PacketFromLink("PASS.AREA", "00000004", "Genom lokalt.");
  ASSERT_EQ(Toss(store, "TOSS"), 0) << ReadWholeFile(store / "log/TOSS.LOG");
  EXPECT_EQ(ConfTexts(store, kLocalConference), 0) << ReadWholeFile(store / "log/TOSS.LOG");

  logIn();
  call.Send("skapa m\xf6te Eko\r");
  ASSERT_TRUE(call.WaitFor("M\xf6tesnamn: "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("Int. ECHO"));
  call.Send("3\r");
  ASSERT_TRUE(call.WaitFor("Echonamn: "));
  call.Send("SWE.EKO\r");
  ASSERT_TRUE(call.WaitFor("V\xe4lj 1-17 : "));
  call.Send("17\r");  // the export list, the menu's last item for an echo
  ASSERT_TRUE(call.WaitFor("Exportlista f\xf6r Eko"));
  ASSERT_TRUE(call.WaitFor("V\xe4lj 1-2 : "));
  call.Send("1\r");
  ASSERT_TRUE(call.WaitFor("V\xe4lj 1-2 : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("V\xe4lj 1-17 : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("vill du bli det"));
  call.Send("j");
  ASSERT_TRUE(call.WaitFor(" = \x1b[36m"));
  call.Send("inl\xe4gg\r");
  ASSERT_TRUE(call.WaitFor("\xc4rende: "));
  call.Send("Till l\xe4nken\r");
  ASSERT_TRUE(call.WaitFor("  1:"));
  call.Send("Ut till linken.\r");
  ASSERT_TRUE(call.WaitFor("  2:"));
  call.Send("!spara\r");
  ASSERT_TRUE(call.WaitFor("sparad."));
  logOut();
  ASSERT_EQ(ConfTexts(store, kNewConference), 1);
  // The setup program shows what the menu set.
  std::string shown, err;
  const std::string dir = store.string();
  const std::string_view words[] = {"show", dir};
  ASSERT_EQ(RunSetup(words, shown, err), 0) << err;
  for (const char* line : {"conf.516.echo.type = ECHO", "conf.516.echo.tag = SWE.EKO",
                           "conf.516.echo.distribution = 2:201/200", "conf.516.echo.address = 2:201/100"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;

  std::ofstream(store / "inbound/00000002.PKT", std::ios::binary)
      << PacketFromLink("PASS.AREA", "00000002", "Genom igen.");
  std::ofstream(store / "inbound/00000003.PKT", std::ios::binary)
      << PacketFromLink("SWE.EKO", "00000003", "In i ekot.");
  ASSERT_EQ(Toss(store, "TOSS"), 0) << ReadWholeFile(store / "log/TOSS.LOG");
  EXPECT_EQ(ConfTexts(store, kNewConference), 2) << ReadWholeFile(store / "log/TOSS.LOG");
  const std::string bodies = ReadWholeFile(store / "dat/msgtxt.dat");
  EXPECT_NE(bodies.find("In i ekot."), std::string::npos);
  for (const char* passing : {"Genom igen.", "Genom lokalt."})
    EXPECT_EQ(bodies.find(passing), std::string::npos) << passing << ": pass-through mail stored";
  EXPECT_TRUE(StoreChecks(store));

  ASSERT_EQ(Toss(store, "SCAN"), 0) << ReadWholeFile(store / "log/TOSS.LOG");
  EXPECT_NE(Outbound(store).find("Ut till linken."), std::string::npos) << ReadWholeFile(store / "log/TOSS.LOG");
  EXPECT_TRUE(StoreChecks(store));
}

}  // namespace
}  // namespace tools
