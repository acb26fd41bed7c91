// toss/test_store.h: a small store in a temporary directory for the tosser's
// tests: one own address 2:201/100, users 1-10, echo conferences 513
// (SWE.TEST) and 514 (SWE.OTHER), and links read from the test's list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file/byte_order.h"
#include "common/conference_record.h"
#include "common/fido_setup.h"
#include "common/file_access.h"
#include "common/git.h"
#include "common/name_table.h"
#include "common/store_repair.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "common/text_header.h"
#include "common/text_list.h"

namespace toss::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error, so a test cannot tell a
// missing file from an empty one here.
inline std::vector<std::byte> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::byte> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = std::byte(static_cast<unsigned char>(s[i]));
  return out;
}

// Replaces the whole file; an empty span leaves a file of length zero.
inline void WriteAll(const fs::path& p, std::span<const std::byte> bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The constructor lays out a complete store on disk, Run starts the real program in it, and the
// readers below load their file afresh on each call, so they show what the program left there. The
// directory is named after the test alone: two stores with the same name share it, and the later
// one wipes the earlier.
struct TestStore {
  fs::path dir;
  std::uint16_t gitCapacity = 2000;

  explicit TestStore(const std::string& name, std::vector<common::FidoLink> links = {},
                     std::uint16_t capacity = 2000)
      : gitCapacity(capacity) {
    dir = fs::temp_directory_path() / ("toss_test_" + name);
    // A failed test leaves its directory behind, so leftovers must go before the new files are
    // written.
    fs::remove_all(dir);
    fs::create_directories(dir / "dat");
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    common::SystemRecord s;
    s.DataVersion = 7;
    s.ProgramStamp = 0x5A00;
    s.NextText = 1;
    s.UserCount = 10;
    s.TopUser = 10;
    s.TopConf = 520;
    s.AkaCount = 1;
    s.Aka[0] = {2, 201, 100, 0};
    s.GitCapacity = capacity;
    s.InboundDir = "in\\";
    s.OutboundDir = "C:out\\";
    s.Origins[0] = "Test BBS";
    const auto rec = common::EncodeSystem(s);
    std::vector<std::byte> sys(rec.begin(), rec.end());
    // The GIT follows the system record in the same file, four bytes an entry and all zero at
    // first: a capacity of 2000 adds 8000 bytes. Git() reads from that place.
    sys.resize(sys.size() + capacity * 4u);
    WriteAll(dir / "dat/system.dat", sys);

    // Users and conferences share one table, indexed by number in steps of 36 bytes, so "SWE.TEST"
    // starts at 513 * 36 = 18468. Entries not put here stay zero.
    std::vector<std::byte> names(common::kNameTableSize);
    const auto put = [&](std::size_t n, std::string_view text) {
      const auto r = common::EncodeNameRecord(text);
      std::copy(r.begin(), r.end(), names.begin() + static_cast<std::ptrdiff_t>(n * 36));
    };
    put(1, "Sysop Sysopsson");
    put(2, "Sven Svensson");
    put(513, "SWE.TEST");
    put(514, "SWE.OTHER");
    WriteAll(dir / "dat/names.dat", names);

    // Records 0 to 768, found by number; those the loop skips stay zero bytes.
    std::vector<std::byte> conf(769 * common::kConferenceRecordSize);
    std::vector<std::byte> lists;
    for (std::uint16_t n = 1; n <= 768; ++n) {
      common::ConferenceRecord c;
      // Only 1-10 and 513-768 get a record and a text list.
      if (n > 10 && n < 513) continue;
      // The list starts where the file ends so far, then 32 bytes are reserved for it. Ten lists
      // come first, so 513 gets position 320 and 514 gets 352.
      c.TextListPos = static_cast<std::uint32_t>(lists.size());
      lists.resize(lists.size() + 32);
      if (n == 513 || n == 514) {
        c.ConfType = common::kConfEcho;
        c.EchoTag = n == 513 ? "SWE.TEST" : "SWE.OTHER";
        c.ConfCharset = 2;
        // Both echo conferences export to every link given, by its index in the list: two links
        // give entries 0 and 1 and a count of 2.
        for (std::size_t i = 0; i < links.size(); ++i) c.ExportList[i] = static_cast<std::uint8_t>(i);
        c.ExportCount = static_cast<std::uint16_t>(links.size());
      }
      const auto b = common::EncodeConference(c);
      std::copy(b.begin(), b.end(), conf.begin() + static_cast<std::ptrdiff_t>(n * 235));
    }
    WriteAll(dir / "dat/confhead.dat", conf);
    WriteAll(dir / "dat/confmsg.dat", lists);
    // Both files must exist even without texts: HeaderCount asks for the file's size, which throws
    // when the file is missing.
    WriteAll(dir / "dat/msghdr.dat", {});
    WriteAll(dir / "dat/msgtxt.dat", {});
    common::FidoSetup setup;
    // The links are moved away here, so this must stay after the loop above, which still reads
    // them.
    setup.links = std::move(links);
    WriteAll(dir / "dat/fido.dat", common::EncodeFidoSetup(setup));
  }
  ~TestStore() {
    // After a failure the files are kept for inspection.
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }

  // Runs the toss program here; returns its exit code.
  int Run(const std::string& args) const {
    // The cd happens in the shell that is started, so the test's own directory does not change.
    // The arguments are not quoted and the shell splits them; the directory is in single quotes,
    // so the test's name must not contain one. Both output streams end up in toss.out, which
    // Output() reads.
    const std::string cmd = "cd '" + dir.string() + "' && KVIX='" + dir.string() + "' '" +
                            std::string(BBS_BINARY_DIR) + "/bin/toss' " + args +
                            " > toss.out 2>&1";
    const int status = std::system(cmd.c_str());
    // The exit code is the second byte of the wait status: 768 gives 3. A negative status means
    // that no shell could be started.
    return status < 0 ? -1 : (status >> 8) & 0xFF;
  }

  common::SystemRecord System() const { return common::DecodeSystem(ReadAll(dir / "dat/system.dat")); }
  std::uint32_t Git(std::size_t index) const {
    return platform::GetU32(ReadAll(dir / "dat/system.dat"), common::kSystemRecordSize + 4 * index);
  }
  common::TextHeader Header(std::size_t index) const {
    const auto all = ReadAll(dir / "dat/msghdr.dat");
    // EXPECT_GE records a failure but does not stop the test, so the size is checked again before
    // copying; a missing header is decoded from zero bytes.
    EXPECT_GE(all.size(), (index + 1) * common::kTextHeaderSize);
    std::array<std::byte, common::kTextHeaderSize> rec{};
    if (all.size() >= (index + 1) * common::kTextHeaderSize)
      std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(index * 231), 231, rec.begin());
    return common::DecodeTextHeader(rec);
  }
  // The division drops a partly written last record.
  std::size_t HeaderCount() const { return fs::file_size(dir / "dat/msghdr.dat") / 231; }
  std::string Body(const common::TextHeader& h) const {
    const auto all = ReadAll(dir / "dat/msgtxt.dat");
    std::string s;
    // Stops at the end of the file, so a header pointing past it gives a short body, which the
    // test can compare.
    for (std::size_t i = h.BodyPos; i < h.BodyPos + h.BodyLength && i < all.size(); ++i)
      s.push_back(static_cast<char>(all[i]));
    return s;
  }
  common::ConferenceRecord Conference(std::uint16_t n) const {
    const auto all = ReadAll(dir / "dat/confhead.dat");
    std::array<std::byte, 235> rec{};
    // The number is not checked: it must be one the file has a record for, 0 to 768 as built here.
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(n * 235), 235, rec.begin());
    return common::DecodeConference(rec);
  }
  std::vector<std::uint16_t> TextList(std::uint16_t n) const {
    const common::ConferenceRecord c = Conference(n);
    const auto all = ReadAll(dir / "dat/confmsg.dat");
    return common::DecodeTextList(std::span(all).subspan(c.TextListPos), c.ConfTexts);
  }
  std::string Log() const {
    // Empty when the program has written no log.
    const auto b = ReadAll(dir / "TOSS.LOG");
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
  std::string Output() const {
    const auto b = ReadAll(dir / "toss.out");
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
};

// Runs the board's repair on the store in dir, as its next start would.
inline void RepairStoreIn(const fs::path& dir) {
  // The repair works on paths relative to the current directory, which belongs to the whole
  // process, so it is switched for the call and then put back.
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  {
    common::File sys = common::Open(common::kSystemFile, common::OpenMode::kReadOnly);
    std::array<std::byte, common::kSystemRecordSize> raw{};
    common::Get(sys, raw, 0);
    common::SystemRecord record = common::DecodeSystem(raw);
    std::optional<common::Git> git = common::ReadGit(sys, record.GitCapacity);
    common::Close(std::move(sys));
    EXPECT_TRUE(git.has_value());
    // Without a readable GIT the failure is already recorded, and the repair is skipped because it
    // needs the table.
    if (git) {
      const common::NameTable names = common::NameTable::Load();
      // Takes the repair's messages and drops them, to keep the test output short.
      const auto quiet = [](std::string_view) {};
      common::fixGit(record, *git, names, {quiet, quiet});
    }
  }
  fs::current_path(back);
}

// Fields of the link not set here keep their FidoLink defaults.
inline common::FidoLink Link(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                             std::uint16_t point = 0, std::string password = {}) {
  common::FidoLink l;
  l.address = {zone, net, node, point};
  l.Password = std::move(password);
  return l;
}

}  // namespace toss::testing
