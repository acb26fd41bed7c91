// File attaches of the netmail directory into the binkley-style outbound:
// the attached files go into the link's flow file (crash: ".clo", else
// ".flo", with the prefix its FLAGS line asks for) and the message into the
// crash packet or the link's packet; a name outside the attach directory,
// and an outbound of attach messages only, leave the message where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "toss/stored_message.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  const auto b = testing::ReadAll(p);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Joins the bundled and the crash packets, so the caller can look for a body without knowing which
// kind took it. The directory order is unspecified, so the result is fit for searching, not for
// comparing.
std::string Packets(const fs::path& out) {
  std::string all;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".PKT" || e.path().extension() == ".cut") all += ReadText(e.path());
  return all;
}

TEST(NetmailPackerTest, AttachedFilesGoIntoTheLinksFlowFileAsTheAttributesSay) {
  struct Case {
    const char* what;
    std::uint16_t attributes;
    const char* subject;
    const char* setting;  // dat/board.cfg
    const char* kludges;
    const char* flowFile;  // "" for none
    const char* prefix;
  };
  // Kill/sent is part of the set because the packer then deletes what it has packed: whether 1.MSG
  // still exists tells whether it was sent.
  constexpr std::uint16_t kAttach = kAttrPrivate | kAttrFileAttached | kAttrKillSent | kAttrLocal;
  // The flow file name is the link's net and node in hex: 201 is 00c9 and 200 is 00c8. The file
  // secret.txt does exist, so that case is refused for its place and not for being missing.
  const Case cases[] = {
      {"crash", kAttach | kAttrCrash, "files/attach/NEWS.ZIP", "", "", "00c900c8.clo", ""},
      {"normal, kill when sent", kAttach, "files/attach/NEWS.ZIP files/attach/MORE.ZIP", "", "\x01" "FLAGS KFS\r",
       "00c900c8.flo", "^"},
      {"a file outside the attach directory", kAttach | kAttrCrash, "secret.txt", "", "", "", ""},
      {"received, not ours", (kAttach & ~kAttrLocal) | kAttrTransit, "files/attach/NEWS.ZIP", "", "", "", ""},
      {"attach messages only", kAttach | kAttrCrash, "files/attach/NEWS.ZIP", "toss.outbound = attach\n", "", "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStore store("packer_attach", {Link(2, 201, 200)});
    testing::WriteText(store.dir / "dat/board.cfg", c.setting);
    fs::create_directories(store.dir / "files/attach");
    testing::WriteText(store.dir / "files/attach/NEWS.ZIP", "PK");
    testing::WriteText(store.dir / "files/attach/MORE.ZIP", "PK");
    testing::WriteText(store.dir / "secret.txt", "secret");
    StoredMessageHeader h;
    h.from = "Sven Svensson";
    h.to = "Anna Andersson";
    h.subject = c.subject;
    h.date = "01 Jan 24  12:00:00";
    h.origNet = 201;
    h.origNode = 100;
    h.destNet = 201;
    h.destNode = 200;
    h.attribute = c.attributes;
    const StoredHeaderBytes b = EncodeStoredHeader(h);
    // The kludges must stand before the body, since the packer's search for INTL stops at the
    // first line that does not begin with \x01.
    testing::WriteText(store.dir / "1.MSG", std::string(reinterpret_cast<const char*>(b.data()), b.size()) +
                                                "\x01INTL 2:201/200 2:201/100\r" + c.kludges + "Filen kommer.\r");
    ASSERT_EQ(store.Run("scan"), 0) << store.Output();

    const bool sent = std::string(c.flowFile) != "";
    EXPECT_EQ(fs::exists(store.dir / "1.MSG"), !sent) << store.Log();
    EXPECT_EQ(Packets(store.dir / "out").find("Filen kommer.") != std::string::npos, sent) << store.Log();
    // Both names are checked in each case: a crash attach must not leave a .flo as well, and for
    // an unsent one the empty name matches neither, so both must be absent.
    for (const char* flow : {"00c900c8.flo", "00c900c8.clo"})
      EXPECT_EQ(fs::exists(store.dir / "out" / flow), std::string(flow) == c.flowFile) << flow;
    // The busy flag must be gone after the run, or the link would look taken to the next one.
    EXPECT_FALSE(fs::exists(store.dir / "out/00c900c8.bsy"));
    if (!sent) continue;
    // One line per file in the order of the subject, as prefix, absolute path and newline. With
    // KFS the second case gives "^<dir>/files/attach/NEWS.ZIP" and then the same for MORE.ZIP.
    std::string expected;
    for (const char* name : {"NEWS.ZIP", "MORE.ZIP"})
      if (std::string(c.subject).find(name) != std::string::npos)
        expected += c.prefix + (store.dir / "files/attach" / name).string() + "\n";
    EXPECT_EQ(ReadText(store.dir / "out" / c.flowFile), expected);
    EXPECT_EQ(fs::exists(store.dir / "out/00c900c8.cut"), (c.attributes & kAttrCrash) != 0);
  }
}

}  // namespace
}  // namespace toss
