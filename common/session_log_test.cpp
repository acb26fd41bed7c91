// The session log "dat/lastuser.dat": its 22-byte records at their offsets,
// appended at login and the last rewritten at logout.
#include "common/session_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fatal_report.h"
#include "common/store_test_fixture.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Checks the log at three levels: the byte layout of one record, the arithmetic of LogoutRecord,
// and the file after a run of logins and logouts. The first two touch no file; the others use the
// scratch directory of the fixture and start without a log.
TEST(SessionLogCodecTest, FieldsAtTheirOffsetsAndAZeroTail) {
  // Nearly every byte is different, so a field at a wrong offset or with swapped bytes shows up.
  // The start time has its top bit set to prove it is handled as unsigned.
  const SessionLogRecord r{.start = 0xF1020304, .user = 0x0201, .minutes = 0x0403,
                           .connection = 0x9600, .textsRead = 0x0605, .textsWritten = 0x0807};
  const auto b = EncodeSessionLog(r);
  ASSERT_EQ(b.size(), 22u);
  const unsigned expected[22] = {0x04, 0x03, 0x02, 0xF1, 0x01, 0x02, 0x03, 0x04, 0x00, 0x96, 0x05,
                                 0x06, 0x07, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(static_cast<unsigned>(b[i]), expected[i]) << i;
  EXPECT_EQ(DecodeSessionLog(b), r);
}

TEST(SessionLogCodecTest, LogoutRecordCountsTheSession) {
  struct Case {
    const char* name;
    std::uint32_t start, now, speed, readNow, readAtLogin;
    std::uint16_t minutes, connection, textsRead;
  };
  // "local" lasts 3599 seconds, one short of an hour, and gives 59 minutes. "count wraps" reads
  // 0x10003 - 1 = 0x10002 texts, whose low 16 bits are 2. "clock set back" ends before it starts
  // and gives 0 minutes. "fast line" exceeds the field and is stored as 65535.
  for (const Case& c : {Case{"local", 1000, 1000 + 59 * 60 + 59, 0, 12, 2, 59, 0, 10},
                        Case{"line", 0xFFFFFF00, 0xFFFFFF00 + 120, 38400, 5, 5, 2, 38400, 0},
                        Case{"count wraps", 0, 60, 2400, 0x10003, 1, 1, 2400, 2},
                        Case{"clock set back", 5000, 100, 9600, 0, 0, 0, 9600, 0},
                        Case{"fast line", 0, 0, 115200, 0, 0, 0, 0xFFFF, 0}}) {
    SCOPED_TRACE(c.name);
    // The texts written are fixed at 9 now and 4 at login, hence the 5 expected in each case.
    const SessionLogRecord r = LogoutRecord(c.start, 7, c.now, c.speed, c.readNow, c.readAtLogin, 9, 4);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.user, 7);
    EXPECT_EQ(r.minutes, c.minutes);
    EXPECT_EQ(r.connection, c.connection);
    EXPECT_EQ(r.textsRead, c.textsRead);
    EXPECT_EQ(r.textsWritten, 5);
  }
}

class SessionLogTest : public ScratchDirTest {
 protected:
};

TEST_F(SessionLogTest, LoginAppendsAndLogoutRewritesOnlyTheLastRecord) {
  // No file yet: this must be nullopt, not an empty list.
  EXPECT_EQ(ReadSessionLog(), std::nullopt);
  AppendSessionLog(LoginRecord(100, 3));  // creates the file
  // A session that ended by power failure keeps connection 1.
  AppendSessionLog(LoginRecord(200, 4));
  RewriteLastSessionLog(LogoutRecord(200, 4, 200 + 180, 0, 0, 0, 1, 0));
  // Two records of 22 bytes: the logout replaced a record and did not add a third.
  EXPECT_EQ(fs::file_size(kSessionLogFile), 44u);
  const auto log = ReadSessionLog();
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 2u);
  // The earlier session's record must be untouched, still open with connection 1.
  EXPECT_EQ((*log)[0], (SessionLogRecord{.start = 100, .user = 3, .connection = kConnectionOpen}));
  EXPECT_EQ((*log)[1], (SessionLogRecord{.start = 200, .user = 4, .minutes = 3, .connection = 0,
                                         .textsWritten = 1}));
}

// Opening creates an empty file, and seeking 22 bytes back from its end would land before its
// start. The call runs in a child process, which must exit with code 16.
TEST_F(SessionLogTest, RewritingALogWithoutARecordEndsTheRun) {
  // The login record was removed under the running session: no record to rewrite.
  EXPECT_EXIT(RewriteLastSessionLog(LoginRecord(1, 1)), testing::ExitedWithCode(16), "Lseek");
}

}  // namespace
}  // namespace common
