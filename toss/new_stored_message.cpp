// toss/new_stored_message.cpp: the header and opening kludges of a stored
// message written by the tosser itself.
#include "toss/new_stored_message.h"

#include <cstdio>

#include "toss/echo_export.h"

namespace toss {

// Builds the header and the opening kludge lines of a new stored message from the caller's fields.
// The header gets only net and node here, so zones travel in INTL and nonzero points in FMPT and
// TOPT. The text must follow the kludges.
StoredMessageStart NewStoredMessage(const NewMessage& m, std::uint32_t programStamp) {
  const std::time_t when = m.date != 0 ? m.date : std::time(nullptr);
  StoredMessageStart s;
  StoredMessageHeader& h = s.header;
  h.from = m.fromName;
  h.to = m.toName.empty() ? "All" : m.toName;
  h.subject = m.subject;
  h.date = StoredDateText(when);
  h.destNode = m.to.node;
  h.destNet = m.to.net;
  h.origNode = m.from.node;
  h.origNet = m.from.net;
  h.messageDate = static_cast<std::uint32_t>(when);
  h.attribute = m.attribute;
  char line[96];
  std::snprintf(line, sizeof line, "\x01INTL %d:%d/%d %d:%d/%d\r", m.to.zone, m.to.net, m.to.node,
                m.from.zone, m.from.net, m.from.node);
  s.kludges = line;
  if (m.from.point != 0) {
    // The literal is split because F is a hex digit and would be read as part of the escape.
    std::snprintf(line, sizeof line, "\x01" "FMPT %d\r", m.from.point);
    s.kludges += line;
  }
  if (m.to.point != 0) {
    std::snprintf(line, sizeof line, "\x01TOPT %d\r", m.to.point);
    s.kludges += line;
  }
  s.kludges += ProgramKludges(programStamp);
  return s;
}

}  // namespace toss
