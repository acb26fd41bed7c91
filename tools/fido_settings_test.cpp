// The FidoNet set-up of a new store and of links added to it: the archiver
// records init writes (pinned at their offsets in "dat/fido.dat", and
// recognised in archives the real programs make) and the archiver a new
// link packs with.
#include "tools/fido_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toss/archiver.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

using setup_test::Kvixsetup;
using setup_test::ReadWhole;

common::FidoSetup SetupOf(const fs::path& dir) {
  const std::string bytes = ReadWhole(dir / "dat/fido.dat");
  const auto r = common::DecodeFidoSetup(std::as_bytes(std::span(bytes)));
  EXPECT_TRUE(r.setup.has_value());
  return r.setup.value_or(common::FidoSetup{});
}

fs::path FreshStore(const char* name) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  EXPECT_EQ(Kvixsetup({"init", dir.string(), "--git-capacity", "16"}).code, 0);
  return dir;
}

TEST(FidoSetupInitTest, ANewStoreHasTheArchiversOfDebiansPrograms) {
  const fs::path dir = FreshStore("fido_init_archivers");
  const std::string bytes = ReadWhole(dir / "dat/fido.dat");
  // No links: the archiver count at 8, the records from 10, 201 bytes each.
  ASSERT_GE(bytes.size(), 10u + 3 * 201 + 7);
  EXPECT_EQ(bytes.substr(6, 4), std::string("\0\0\3\0", 4));
  EXPECT_EQ(bytes.substr(10, 4), std::string(4, '\0'));        // ZIP: offset 0
  EXPECT_EQ(bytes.substr(14, 4), std::string("ZIP\0", 4));      // name at 4
  EXPECT_EQ(bytes.substr(28, 9), std::string("504b0304\0", 9));  // signature at 18
  EXPECT_EQ(bytes.substr(412, 4), std::string("\2\0\0\0", 4));  // LHA: offset 2
  EXPECT_EQ(bytes.substr(430, 7), std::string("2d6c68\0", 7));

  struct Expected { std::int32_t offset; const char* name; const char* signature; const char* pack; const char* unpack; };
  const Expected expected[] = {{0, "ZIP", "504b0304", "zip -j -q %a %f", "unzip -j -n -qq %a"},
                               {0, "ARJ", "60ea", "arj a -e -y %a %f", "arj e -n -y %a"},
                               {2, "LHA", "2d6c68", "lha aq %a %f", "lha eqi %a"}};
  const common::FidoSetup setup = SetupOf(dir);
  ASSERT_EQ(setup.archivers.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const common::FidoArchiver& a = setup.archivers[i];
    EXPECT_EQ(a.SignatureOffset, expected[i].offset);
    EXPECT_EQ(a.Name, expected[i].name);
    EXPECT_EQ(a.Signature, expected[i].signature);
    EXPECT_EQ(a.PackCommand, expected[i].pack);
    EXPECT_EQ(a.UnpackCommand, expected[i].unpack);
  }

  // Archives the programs make with these templates are told apart by them.
  std::ofstream(dir / "00000001.pkt", std::ios::binary) << std::string(200, 'x');
  struct Made { const char* program; std::size_t index; };
  for (const Made m : {Made{"zip", 0}, Made{"arj", 1}}) {
    SCOPED_TRACE(m.program);
    if (std::system((std::string("command -v ") + m.program + " >/dev/null 2>&1").c_str()) != 0) {
      std::printf("%s not installed: its signature is not checked on a real archive\n", m.program);
      continue;
    }
    const fs::path archive = dir / (std::string(m.program) + ".MO0");
    const auto command = toss::ArchiverCommand(setup.archivers[m.index].PackCommand, archive.string(),
                                               (dir / "00000001.pkt").string());
    ASSERT_TRUE(command.has_value());
    std::string line = command->program;
    for (const std::string& w : command->args) line += " '" + w + "'";
    ASSERT_EQ(std::system((line + " >/dev/null 2>&1 </dev/null").c_str()), 0) << line;
    EXPECT_EQ(toss::ArchiverOf(archive, setup.archivers), static_cast<int>(m.index));
  }
  fs::remove_all(dir);
}

TEST(FidoSetupInitTest, ANewLinkPacksWithTheArchiverNamedZip) {
  const fs::path dir = FreshStore("fido_init_new_link");
  ASSERT_EQ(Kvixsetup({"set", dir.string(), "fido.link.1.address", "2:201/200"}).code, 0);
  EXPECT_EQ(SetupOf(dir).links.at(0).ArchiverIndex, 0);
  // With ZIP third, links added by their address or by the count get it too.
  const fs::path settings = dir / "s.txt";
  std::ofstream(settings, std::ios::binary)
      << "fido.archiver.1.name = OLDZIP\nfido.archiver.3.name = ZIP\nfido.link.2.address = 2:201/300\n"
         "fido.link.count = 3\n";
  const auto applied = Kvixsetup({"apply", dir.string(), settings.string()});
  ASSERT_EQ(applied.code, 0) << applied.err;
  const common::FidoSetup setup = SetupOf(dir);
  ASSERT_EQ(setup.links.size(), 3u);
  EXPECT_EQ(setup.links[0].ArchiverIndex, 0) << "an existing link keeps its archiver";
  EXPECT_EQ(setup.links[1].ArchiverIndex, 2);
  EXPECT_EQ(setup.links[2].ArchiverIndex, 2);
  EXPECT_NE(Kvixsetup({"show", dir.string()}).out.find("fido.link.2.archiver = 3\n"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tools
