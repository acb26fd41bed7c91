// kvix/reading/text_readers.cpp: "lista läsare". The bitmap file is read a
// byte per user through one open file, not a whole bitmap per user.
#include "kvix/reading/text_readers.h"

#include <array>
#include <vector>

#include "common/file_access.h"
#include "common/read_bitmap.h"
#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

bool MayRead(const common::TextHeader& h, const std::vector<std::uint16_t>& receivers) {
  const board::CurrentUserState& me = board::CurrentUser();
  return board::BoardTexts().MayRead(me.number, me.user.record.Level, h, receivers);
}

}  // namespace

void ListReaders(std::uint16_t text) {
  const board::BoardData& b = board::Board();
  if (text >= b.system.record.TextCount || b.system.git.GitNumber(text).deleted) {
    terminal::OutErrPrintf("%s", "Texten är raderad.\n"_cp437);
    return;
  }
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  if (!board::BoardTexts().mGetHeader(text, h, common::kTextHeader | common::kTextReceivers, &receivers)) return;
  if (!MayRead(h, receivers)) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
    return;
  }
  if (h.TextFlags & common::kTextAnonymous) {
    terminal::OutErrPrintf("%s", "Du kan inte lista läsare för anonyma texter.\n"_cp437);
    return;
  }
  const std::size_t bytesPerUser = common::BitmapBytes(b.system.record.GitCapacity);
  if (text / 8U >= bytesPerUser) return;
  common::File bitmap = common::Open(common::kBitmapFile, common::OpenMode::kReadOnly);
  const std::uint16_t me = board::CurrentUser().number;
  bool any = false;
  for (std::uint16_t u = 1; u <= b.system.record.TopUser; ++u) {
    if (terminal::ProcessOutput().State().outputAborted) break;
    if (u == me || !b.names.IsInUse(u)) continue;
    std::array<std::byte, 1> byte{};
    common::Lseek(bitmap, static_cast<std::int64_t>((u - 1) * bytesPerUser + text / 8U), common::SeekOrigin::kStart);
    if (common::Read(bitmap, byte) != 1) break;  // users past the file's end have read nothing
    if ((std::to_integer<unsigned>(byte[0]) & (1U << (text % 8U))) == 0) continue;
    if (!any) terminal::OutStr("Följande personer förutom dig själv har läst texten:\n"_cp437);
    any = true;
    terminal::OutPrintf("  %s\n", b.names.Name(u).c_str());
  }
  common::Close(std::move(bitmap));
  if (!any) terminal::OutStr("Ingen har läst texten förutom dig själv.\n"_cp437);
}

void ListReadersCommand(std::uint16_t) {
  const int index = parser::ReadTextNumber(false, board::Program().argBuffer);
  if (index >= 0) ListReaders(static_cast<std::uint16_t>(index));
}

}  // namespace kvix::reading
