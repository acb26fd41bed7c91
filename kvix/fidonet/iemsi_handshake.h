// kvix/fidonet/iemsi_handshake.h: the interactive EMSI login on the
// caller's line: the request offered at the first name prompt, the user
// information read and acknowledged, the server information sent back.
//
// Invariants:
//  1. The caller sees nothing but EMSI sequences; every report goes to the
//     system operator's console, and no report shows a received packet (it
//     holds the password) or the password itself.
//  2. The receive buffer is zeroed before it is released; the user
//     information is handed over once and its password wiped by the taker.
//  3. The handshake gives up after 20 seconds without a line and after 60
//     seconds in all.
#pragma once

#include "kvix/fidonet/emsi_packets.h"

namespace kvix::fidonet {

void SendEmsi(int type);

// True when complete user information arrived and the server information
// was acknowledged; `user` then holds what arrived (also when incomplete).
bool IemsiHandshake(IemsiUser& user);

}  // namespace kvix::fidonet
