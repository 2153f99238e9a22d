#include "doorkit/transfer_file.h"

#include <new>
#include <optional>
#include <utility>

#include "platform/zmodem/disk_files.h"
#include "platform/zmodem/driver.h"
#include "platform/zmodem/link.h"
#include "platform/zmodem/receiver.h"
#include "platform/zmodem/sender.h"
#include "platform/zmodem/status.h"

namespace ky {
namespace {

// The work buffer of a 1024-byte block plus the engine's margin must fit
// the port's transmit buffer.
static_assert(Port::kTransmitBufferSize >= 2048 + 30, "transmit buffer too small for Zmodem");

// Handshake: 10 seconds (10 * 1675 div 92 ticks) a wait, 5 tries.
constexpr uint32_t kHandshakeWait = 10 * 1675 / 92;
constexpr int kHandshakeTries = 5;
// Before the door's own handshake wait replaces it.
constexpr uint32_t kDefaultHandshakeWait = 1092;
constexpr uint32_t kFinishWait = 364;
constexpr int kFinishTries = 3;
constexpr uint16_t kBlockLength = 1024;
constexpr int kPauseMs = 100;
// After a transfer the last bytes (the closing "OO", a cancel sequence) go
// out before the line is flushed: at most this many waits of the line.
constexpr int kSettleWaits = 40;
// Waits without input that end a transfer's aftermath (about 200 ms).
constexpr int kQuietWaits = 4;

// The engine's FileStore as the door gives it: each announced file goes
// through AcceptUpload and is stored at the path it chose.
class AcceptingStore final : public zmodem::FileStore {
 public:
  explicit AcceptingStore(ZmodemProtocol& protocol) : protocol_(protocol) {}

  uint32_t Open(const zmodem::FileInfo& offered) override {
    if (!AcceptUpload(protocol_)) return zmodem::kStatusFileRejected;
    store_.emplace(protocol_.receive_path);
    return store_->Open(offered);
  }
  uint32_t Write(std::span<const uint8_t> bytes) override { return store_ ? store_->Write(bytes) : 103; }
  uint32_t Commit() override { return store_ ? store_->Commit() : 103; }
  void Discard() override {
    if (store_) store_->Discard();
  }

 private:
  ZmodemProtocol& protocol_;
  std::optional<zmodem::DiskFileStore> store_;
};

// Hands the engine's figures to the status window at the engine's status calls.
class WindowObserver final : public zmodem::SessionObserver {
 public:
  WindowObserver(TransferWindow& window, const TransferKit& kit, const ZmodemProtocol& protocol, bool receive)
      : window_(window), kit_(kit), protocol_(protocol), receive_(receive) {}

  void OnStatus(const zmodem::Engine& engine, bool starting, bool ending) override {
    window_.ShowTransferStatus(Figures(engine), starting, ending);
    if (kit_.refresh) kit_.refresh();
  }
  void OnEvent(const zmodem::Event&) override {}

 private:
  TransferFigures Figures(const zmodem::Engine& engine) const {
    const zmodem::Progress& p = engine.progress();
    TransferFigures f;
    f.protocol_name = "Zmodem";
    f.block_check = p.block_check;
    // An upload is named by the door's path from the moment it is accepted.
    f.file_name = receive_ ? protocol_.receive_path : p.file_name;
    f.file_size = p.file_size;
    f.bytes_transferred = p.bytes_transferred;
    f.initial_position = p.initial_position;
    f.block_size = p.block_size;
    f.block_errors = p.block_errors;
    f.total_errors = p.total_errors;
    f.elapsed_ticks = kit_.clock.Ticks() - p.start_tick;
    f.status_text = zmodem::StatusText(engine.status());
    f.line = protocol_.port.ReadSettings();
    f.software_flow = kit_.software_flow;
    f.hardware_flow = kit_.hardware_flow;
    return f;
  }

  TransferWindow& window_;
  const TransferKit& kit_;
  const ZmodemProtocol& protocol_;
  bool receive_;
};

}  // namespace

uint32_t ZmodemInit(ProtocolHandle& handle, Port* port, uint16_t /*options*/, LocalScreen& local) {
  handle.reset();
  if (port == nullptr) {
    local.WriteLine(" Init Protocol Data(temp,Portptr,Options) did not work");
    return kTransferPortNotOpen;
  }
  try {
    handle = std::make_unique<ZmodemProtocol>(*port);
  } catch (const std::bad_alloc&) {
    local.WriteLine("GetMemCheck(ZM,Sizeof(ZmodemProtocol)) did not work,outofmemory");
    return kTransferOutOfMemory;
  }
  zmodem::Settings& s = handle->settings;
  s.crc32 = true;
  s.block_length = kBlockLength;
  s.finish_wait = kFinishWait;
  s.finish_tries = kFinishTries;
  s.handshake_wait = kDefaultHandshakeWait;
  return 0;
}

void ZmodemDone(ProtocolHandle& handle) { handle.reset(); }

bool AcceptUpload(ZmodemProtocol& handle) {
  handle.receive_path = handle.transfer_path;
  return true;
}

TransferKit TransferKitOf(Kit& kit) {
  const bool software_flow = kit.caller.SoftwareFlow;
  const bool hardware_flow = !kit.caller.UseFossil;
  return TransferKit{kit.line, kit.screen, *kit.sysop_lines, kit.clock, software_flow, hardware_flow, kit.refresh, kit.delay};
}

FileTransfer::FileTransfer(TransferKit kit)
    : kit_(std::move(kit)), window_(kit_.screen, kit_.local, kit_.line) {}

uint32_t FileTransfer::TransferFile(uint8_t /*protocol*/, bool receive, const std::string& path) {
  window_.TransferDirection = receive ? kDoorReceives : kDoorSends;
  Port* port = kit_.line.PortHandle();
  if (port == nullptr) {
    kit_.local.WriteLine(kNoLineInLocalMode);
    return kTransferPortNotOpen;
  }
  // What was queued for the caller has the pause to go out, as a UART
  // drains during it; then whatever is left, and whatever the caller typed,
  // is thrown away.
  port->Pump(0);
  if (kit_.delay) kit_.delay(kPauseMs);
  port->Pump(0);
  port->FlushReceive();
  port->FlushTransmit();

  ProtocolHandle protocol;
  uint32_t status = ZmodemInit(protocol, port, 0, kit_.local);
  if (status != 0) {
    kit_.local.WriteLine(" Zmodem would not initiate.  Something is wrong in Denmark.");
    kit_.local.WriteLine("Because initzmodem failed, I'm not going to transmit");
  } else {
    protocol->settings.handshake_wait = kHandshakeWait;
    protocol->settings.handshake_tries = kHandshakeTries;
    protocol->transfer_path = path;
    status = Run(*protocol, receive);
    if (status != 0) {
      kit_.local.Write("\r\nZmodem transfer failed   " + std::to_string(status) + "  \r\n");
    } else {
      kit_.local.Write("\r\nZmodem transfer complete\r\n");
    }
    kit_.local.WriteLine("");
  }
  SettleLine(*port);
  if (protocol) ZmodemDone(protocol);
  return status;
}

uint32_t TransferFile(Kit& kit, uint8_t protocol, bool receive, const std::string& path) {
  return FileTransfer(TransferKitOf(kit)).TransferFile(protocol, receive, path);
}

uint32_t FileTransfer::Run(ZmodemProtocol& protocol, bool receive) {
  zmodem::PortLink link(protocol.port);
  WindowObserver observer(window_, kit_, protocol, receive);
  if (receive) {
    AcceptingStore store(protocol);
    zmodem::Receiver receiver(protocol.settings, store);
    return zmodem::RunSession(receiver, link, kit_.clock, observer);
  }
  zmodem::DiskFileSource source({protocol.transfer_path});
  zmodem::Sender sender(protocol.settings, source);
  return zmodem::RunSession(sender, link, kit_.clock, observer);
}

void FileTransfer::SettleLine(Port& port) {
  for (int waits = 0; waits < kSettleWaits; ++waits) {
    port.Pump(waits == 0 ? 0 : ModemLine::kSendWaitMs);
    if (port.TransmitRoom() >= Port::kTransmitBufferSize || !port.Carrier()) break;
  }
  // The caller's program may still be finishing its side of the session
  // (the end of a header, a last cancel): that is not input for the menu.
  // Thrown away until the line has been quiet for a moment.
  for (int waits = 0, quiet = 0; quiet < kQuietWaits && waits < kSettleWaits && port.Carrier(); ++waits) {
    port.FlushReceive();
    port.Pump(ModemLine::kSendWaitMs);
    quiet = port.Ready() ? 0 : quiet + 1;
  }
  port.FlushReceive();
  port.FlushTransmit();
}

}  // namespace ky
