#pragma once
// File transfer over the modem line with our Zmodem engine: TransferFile
// sends the file at a path to the caller, or stores the one file the caller
// uploads at exactly that path (whatever name the caller's program
// announces), shows the status window while it runs and writes the outcome
// on the local screen. Nothing here is shown to the caller.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "doorkit/kit.h"
#include "doorkit/transfer_window.h"
#include "platform/zmodem/engine.h"

namespace ky {

// The engine's record for one transfer: its set-up values and, once a
// transfer runs, its files.
struct ZmodemHandle {
  zmodem::Settings settings;
  std::string transfer_path;
  std::string receive_name;  // the name a received file is stored under
};

// Makes the record with the engine's defaults (handshake wait 1092 ticks,
// CRC-32, 1024-byte blocks, finish 364 ticks x 3). Sets CommStatus to 0.
void ZmodemInit(Kit& kit, std::unique_ptr<ZmodemHandle>& handle, uint16_t options);
void ZmodemDone(std::unique_ptr<ZmodemHandle>& handle);
// Called for every announced file: it is stored at the transfer path.
bool AcceptUpload(ZmodemHandle& handle);

// `protocol` is accepted and not examined: always Zmodem. In local mode
// (no modem line) nothing is transferred and the local screen says so.
void TransferFile(Kit& kit, TransferWindow& window, uint8_t protocol, bool receive, std::string_view path);

}  // namespace ky
