// Checked wrappers against real files, with the failing cases run in a child
// process (gtest death tests fork) so the exit code and the exact report text
// can be seen from outside, as the batch file sees them.
#include "common/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/line_reader.h"
#include "platform/file/file_system.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Runs the checked wrappers and the line reader on files in a scratch directory and compares
// bytes, report texts and exit codes. Failing calls run in a child process whose policy sends
// output and exit to the capture handlers. The child appends to the file named by capturePath,
// which the parent reads afterwards because the two share no memory, so capturePath must be set
// before such a policy is used. Each scratch directory is named after suite and test and emptied
// first, so leftovers of an earlier run do not matter.
fs::path MakeScratchDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) /
                 (std::string("file_access_") + info->test_suite_name() + "_" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A missing file gives an empty string, so a child that reported nothing shows up as a text
// mismatch.
std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The child writes its reports to this file; the parent reads it afterwards.
std::string capturePath;
// Appends because one failure can print in pieces, such as the path line and then the report.
void CaptureOutput(std::string_view text) {
  std::FILE* f = std::fopen(capturePath.c_str(), "ab");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
void CaptureExit(int code) {
  // The marker proves that the run ended through the policy's exit path and not in some other way.
  CaptureOutput("<exit handler>");
  std::exit(code);
}

// Replaces just the two handlers; line numbers, module names and exit codes stay those of the base
// policy.
FatalPolicy Capturing(const FatalPolicy& base) {
  FatalPolicy p = base;
  p.output = CaptureOutput;
  p.exitPath = CaptureExit;
  return p;
}

enum class Failure { kOpenMissing, kFopenMissing, kGetBeyondEnd, kfGetBeyondEnd, kWriteReadOnly, kCreatNoDir };

// The names are relative, so the current directory must be the scratch directory. A break behind a
// failing call is reached just when the wrapper wrongly returned, and the death test then fails.
void Provoke(Failure f) {
  switch (f) {
    case Failure::kOpenMissing: Open("missing.dat", OpenMode::kReadOnly); break;
    case Failure::kFopenMissing: Fopen("missing.dat", "rb"); break;
    case Failure::kGetBeyondEnd: {
      File file = Open("short.dat", OpenMode::kReadOnly);
      std::byte rec[8];
      Get(file, rec, 1);  // the file has 12 bytes: record 1 would end at 16
      break;
    }
    case Failure::kfGetBeyondEnd: {
      Stream s = Fopen("short.dat", "rb");
      std::byte rec[8];
      fGet(s, rec, 1);
      break;
    }
    case Failure::kWriteReadOnly: {
      File file = Open("short.dat", OpenMode::kReadOnly);
      const std::byte b[1]{};
      // Opening for reading succeeds, so the write is the first call that can fail, with a bad
      // descriptor.
      Write(file, b);
      break;
    }
    case Failure::kCreatNoDir: Creat("nodir/x.dat"); break;
  }
}

TEST(FileAccessTest, FailuresPrintTheProgramsReportAndExitThroughItsHandler) {
  // This style starts the binary anew and runs the test again up to the chosen statement. The
  // child therefore builds the directory, short.dat and capturePath itself, and the path must come
  // out the same in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    Failure failure;
    bool toss;
    int exitCode;
    std::string text;
  };
  // These are the C library's texts for ENOENT and EBADF; a system that words them differently
  // fails here.
  const std::string noFile = "No such file or directory";
  const std::string badFd = "Bad file descriptor";
  // Exit codes belong to the failing site, not to the program: the tosser leaves with 1 after a
  // failed open but with 16 after a failed create.
  const Case cases[] = {
      {"kvix open", Failure::kOpenMissing, false, 16,
       "File 'missing.dat'\n%%% Error in Open() - File file  Line 33\n%%% open(): " + noFile + "\n\n"},
      {"toss open", Failure::kOpenMissing, true, 1,
       "File 'missing.dat'\r\n\r\n%%% Error in Open() - File ..\\common\\file  Line 60\r\n%%% open(): " +
           noFile + "\n\n"},
      {"kvix fopen", Failure::kFopenMissing, false, 16,
       "File 'missing.dat'\n%%% Error in Fopen() - File file  Line 82\n%%% fopen(): " + noFile + "\n\n"},
      {"kvix get", Failure::kGetBeyondEnd, false, 16,
       "\n%%% Internal error in Get() - File file  Line 119\n%%% To few bytes read\n"},
      {"toss get", Failure::kGetBeyondEnd, true, 1,
       "\r\n%%% Internal error in Get() - File ..\\common\\file  Line 201\r\n%%% To few bytes read\n"},
      {"toss fget", Failure::kfGetBeyondEnd, true, 1,
       "\r\n%%% Internal error in fGet() - File ..\\common\\file  Line 219\r\n%%% To few bytes read\n"},
      {"kvix write", Failure::kWriteReadOnly, false, 16,
       "\n%%% Error in Write() - File file  Line 58\n%%% write(): " + badFd + "\n\n"},
      {"toss creat", Failure::kCreatNoDir, true, 16,
       "\r\n%%% Error in Creat() - File ..\\common\\file  Line 37\r\n%%% creat(): " + noFile + "\n\n"},
  };
  const fs::path dir = MakeScratchDir();
  const fs::path oldCwd = fs::current_path();
  fs::current_path(dir);
  std::ofstream(dir / "short.dat", std::ios::binary) << "twelve bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capturePath = (dir / "report.txt").string();
    // The handler appends, so an earlier case's report would otherwise stand before this one.
    fs::remove(capturePath);
    const FatalPolicy policy = Capturing(c.toss ? TossPolicy() : KvixPolicy());
    // The policy is installed inside the statement, so it takes effect in the child and not in the
    // parent. The empty pattern accepts whatever stands on stderr.
    EXPECT_EXIT(
        {
          InstallPolicy(policy);
          Provoke(c.failure);
        },
        testing::ExitedWithCode(c.exitCode), "");
    EXPECT_EQ(ReadWhole(capturePath), c.text + "<exit handler>");
  }
  fs::current_path(oldCwd);
}

TEST(FileAccessTest, ReportErrorWithExitZeroReturnsAndDoesNotRepeatAStaleError) {
  const fs::path dir = MakeScratchDir();
  capturePath = (dir / "report.txt").string();
  // Exit code 0 makes ReportError return, so this test needs no child process.
  InstallPolicy(Capturing(KvixPolicy()));
  errno = ENOENT;
  ReportError("CallDOS", "spawnvp", 0, "dosswp", 7);
  EXPECT_EQ(errno, 0);
  // The first report cleared errno, so this one must come without a library line.
  ReportError("CallDOS", "spawnvp", 0, "dosswp", 8);
  errno = 99999;
  ReportError("CallDOS", "", 0, "dosswp", 9);
  // Puts the plain policy back so that later tests do not write to the capture file.
  InstallPolicy(KvixPolicy());
  EXPECT_EQ(ReadWhole(capturePath),
            "\n%%% Error in CallDOS() - File dosswp  Line 7\n%%% spawnvp(): No such file or directory\n\n"
            "\n%%% Error in CallDOS() - File dosswp  Line 8\n"
            "\n%%% Error in CallDOS() - File dosswp  Line 9\n%%% (): unknown error\n\n");
}

TEST(FileAccessTest, CreatEmptiesAnExistingFileAndKeepsNoHandle) {
  const fs::path dir = MakeScratchDir();
  const fs::path p = dir / "lastuser.dat";
  std::ofstream(p, std::ios::binary) << "old contents";
  // A handle the listing itself opens counts in both listings, so equal sizes mean that Creat left
  // none open.
  const auto before = platform::ListDirectory("/proc/self/fd");
  Creat(p);
  const auto after = platform::ListDirectory("/proc/self/fd");
  EXPECT_EQ(fs::file_size(p), 0u);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->size(), after->size());
}

TEST(FileAccessTest, RecordsLieAtNumberTimesSizeAndLargeRecordsMoveWhole) {
  const fs::path dir = MakeScratchDir();
  const fs::path p = dir / "records.dat";
  Creat(p);
  File file = Open(p, OpenMode::kReadWrite);
  // A full GIT of 65535 entries is 262140 bytes: more than any 16-bit size.
  std::vector<std::byte> big(262140);
  // The pattern repeats every 251 bytes, which no power-of-two block size matches, so a lost or
  // shifted block would show. Byte 36, for example, is 252 % 251 = 1.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::byte(i * 7 % 251);
  Put(file, big, 1);
  const std::byte small[3]{std::byte{1}, std::byte{2}, std::byte{3}};
  Put(file, small, 2);  // bytes 6..8, inside the gap before the big record
  Close(std::move(file));

  const std::string raw = ReadWhole(p);
  // Record 1 ends at 2 x 262140 = 524280, and the small record inside the gap must not change that
  // length.
  ASSERT_EQ(raw.size(), 2u * 262140u);
  EXPECT_EQ(raw[6], '\x01');
  EXPECT_EQ(raw[8], '\x03');
  EXPECT_EQ(raw[0], '\0');

  File again = Open(p, OpenMode::kReadOnly);
  std::vector<std::byte> back(262140);
  Get(again, back, 1);
  EXPECT_EQ(back, big);
}

TEST(FileAccessTest, StreamRecordsRoundTrip) {
  const fs::path dir = MakeScratchDir();
  Stream s = Fopen(dir / "spool.dat", "w+b");
  const std::byte rec[4]{std::byte{9}, std::byte{8}, std::byte{7}, std::byte{6}};
  // Record 3 of 4 bytes fills bytes 12 to 15, hence the end at 16 below.
  fPut(s, rec, 3);
  std::byte back[4]{};
  fGet(s, back, 3);
  EXPECT_EQ(back[0], std::byte{9});
  EXPECT_EQ(back[3], std::byte{6});
  EXPECT_EQ(Fseek(s, 0, SeekOrigin::kEnd), 16u);
  EXPECT_EQ(CommitFile(s), 0);
  Fclose(std::move(s));
}

TEST(LineReaderTest, LinesEndAtLineFeedsDropCarriageReturnsAndAreCut) {
  const fs::path dir = MakeScratchDir();
  const fs::path p = dir / "extcmd.cfg";
  std::ofstream(p, std::ios::binary) << "abc\r\n\r\nlong line here\nx\ry\nlast";
  Stream s = Fopen(p, "rb");
  struct Expect {
    std::string text;
    std::size_t consumed;
  };
  // With a limit of 5, "long line here" keeps 5 characters but consumes 14. "abc" consumes 4
  // because its carriage return counts, and "last" ends at the end of the file.
  const Expect expected[] = {{"abc", 4}, {"", 1}, {"long ", 14}, {"xy", 3}, {"last", 4}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.text);
    const std::optional<TextLine> line = fGetLine(s, 5);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, e.text);
    EXPECT_EQ(line->consumed, e.consumed);
  }
  // An empty line still returned a value above; nullopt is left for the end of the stream.
  EXPECT_FALSE(fGetLine(s, 5));
}

}  // namespace
}  // namespace common
