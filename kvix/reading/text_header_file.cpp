// kvix/reading/text_header_file.cpp: the header's words without their
// colours, for files and printers.
#include "kvix/reading/text_header_file.h"

#include "common/user_record.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_view.h"
#include "kvix/reading/text_header_lines.h"
#include "platform/time/clock.h"

namespace kvix::reading {

std::string HeaderFileText(std::int32_t index, const common::TextHeader& header,
                           std::span<const std::uint16_t> receivers) {
  HeaderRequest request;
  request.index = index;
  request.form = HeaderForm::kLong;
  request.isoDates = board::CurrentView().isoDates;
  request.dashLine = common::HasUserFlag(board::CurrentUser().user.record, common::UserFlag::kUnderlineSubject);
  request.now = platform::NowSeconds();
  std::string text = PlainText(BuildHeaderLines(header, receivers, request).pieces);
  // The subject line's end and the empty line after it are the "\n\n" the
  // body follows; a header without a subject line gets its empty line here.
  if (!text.ends_with("\n\n")) text += "\n";
  return text;
}

bool WriteHeaderToFile(std::int32_t index, const common::TextHeader& header,
                       std::span<const std::uint16_t> receivers, platform::Stream& out) {
  const std::string text = HeaderFileText(index, header, receivers);
  const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
  return out.Write(bytes) == bytes.size();
}

}  // namespace kvix::reading
