// toss/echo_export.h: the scan run's export of new texts of the echo
// conferences. A text written here is exported once to each echo
// conference it was written to, in the run that first finds it; its
// exported flag (FidoAttr 0008h) keeps later runs from sending it again.
// Texts imported from FidoNet and deleted texts are never exported.
// A text is marked exported on file only once the packet bytes carrying it
// are written, and a conference's last-exported position only once all its
// marks are: a run ended at any point loses no text (it may send some again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/conference_record.h"
#include "common/text_header.h"
#include "toss/conversion.h"
#include "toss/toss_context.h"

namespace toss {

class EchoExporter {
 public:
  explicit EchoExporter(TossContext& ctx);
  void ScanAreas();
  void ExportConference(common::ConferenceRecord& conference,
                        const std::vector<std::uint16_t>& list);
  void BuildEchoMessage(std::uint16_t index, const common::TextHeader& header,
                        const common::ConferenceRecord& conference);

 private:
  bool SelectOutTable(int charset);
  void WriteMarks();

  TossContext& ctx_;
  std::vector<bool> exportedThisRun_;
  std::optional<ByteTable> outTable_;
  int outCharset_ = -1;
};

// The TID and PID kludge lines (each SOH ... CR) every message written here
// carries.
std::string ProgramKludges(std::uint32_t programStamp);

// "KVIX .9" from the board's ProgramStamp (major, minor without trailing
// zeros, revision letter), as written after "PID: ".
std::string ProgramVersion(std::uint32_t stamp);

}  // namespace toss
