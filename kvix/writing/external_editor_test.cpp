// What the board takes back from an external editor's "MSGTMP": line ends,
// soft returns, control bytes, the input table, and a text too long.
#include "kvix/writing/external_editor.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;

terminal::CharTable Identity() {
  terminal::CharTable t{};
  std::iota(t.begin(), t.end(), 0);
  return t;
}

TEST(ExternalEditorResultTest, LineEndsAndControlBytesBecomeTheBody) {
  struct Case {
    std::string file;
    std::string body;
  };
  for (const auto& [file, body] : {
           Case{"ett\r\ntva\r\n\r\n", "ett\rtva"},  // trailing line ends are the editor's, not the text's
           Case{"ett\ntva\n", "etttva"},            // LF alone ends nothing
           Case{"ett\x8Dtva\r", "ett\rtva"},        // a soft return ends the line and is not kept
           Case{"a\x07" "b\tc\r", "abc"},           // other control bytes are dropped
           Case{"\r\n\r\n", ""},
       }) {
    SCOPED_TRACE(file);
    const EditorResult r = BodyFromEditor(file, Identity());
    EXPECT_EQ(r.body, body);
    EXPECT_FALSE(r.cut);
  }
}

TEST(ExternalEditorResultTest, ATooLongResultIsCutBelowTheTextsRoom) {
  const EditorResult r = BodyFromEditor(std::string(kBodyRoom + 100, 'x'), Identity());
  EXPECT_TRUE(r.cut);
  EXPECT_EQ(r.body.size(), kBodyRoom - 1);
}

TEST(ExternalEditorResultTest, BytesGoThroughTheInputTable) {
  terminal::CharTable t = Identity();
  t[0xE4] = static_cast<std::uint8_t>("ä"_cp437[0]);  // the Latin-1 byte of the letter
  t[0xFF] = 0;                                        // not accepted: dropped
  EXPECT_EQ(BodyFromEditor("h\xE4j\xFF\r", t).body, std::string("häj"_cp437));
}

}  // namespace
}  // namespace kvix::writing
