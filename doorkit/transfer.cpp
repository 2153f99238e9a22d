#include "doorkit/transfer.h"

#include "platform/files/dos_path.h"
#include "platform/zmodem/disk_files.h"
#include "platform/zmodem/driver.h"
#include "platform/zmodem/link.h"
#include "platform/zmodem/receiver.h"
#include "platform/zmodem/sender.h"

namespace ky {
namespace {

constexpr uint32_t kHandshakeTicks = 10 * 1675 / 92;  // 182
constexpr int kHandshakeTries = 5;
// Quiet ticks after a transfer before the caller's typing counts again: the
// tail of the caller's last Zmodem frame is not menu input.
constexpr uint32_t kSettleTicks = 3;

std::string BaseName(std::string_view path) {
  const std::string slashed = WithSlashes(path);
  const auto slash = slashed.find_last_of('/');
  return slash == std::string::npos ? slashed : slashed.substr(slash + 1);
}

// The disk store, asking AcceptUpload about every announced file.
class UploadStore final : public zmodem::FileStore {
 public:
  explicit UploadStore(ZmodemHandle& handle) : handle_(handle), disk_(handle.transfer_path) {}
  uint32_t Open(const zmodem::FileInfo& offered) override {
    if (!AcceptUpload(handle_)) return zmodem::kStatusFileRejected;
    return disk_.Open(offered);
  }
  uint32_t Write(std::span<const uint8_t> bytes) override { return disk_.Write(bytes); }
  uint32_t Commit() override { return disk_.Commit(); }
  void Discard() override { disk_.Discard(); }

 private:
  ZmodemHandle& handle_;
  zmodem::DiskFileStore disk_;
};

// Draws the status window for the engine and shows the screen.
class WindowObserver final : public zmodem::SessionObserver {
 public:
  WindowObserver(Kit& kit, TransferWindow& window, const ZmodemHandle& handle, bool receive, const LineSettings& line)
      : kit_(kit), window_(window), handle_(handle) {
    view_.direction = receive ? 1 : 0;
    view_.line = line;
    view_.software_flow = kit.caller.SoftwareFlow;
    view_.hardware_flow = true;  // the modem line always runs with RTS/CTS
    if (!receive) view_.file_name = BaseName(handle.transfer_path);
  }
  void OnStatus(const zmodem::Engine& engine, bool starting, bool ending) override {
    view_.elapsed_ticks = kit_.clock.Ticks() - engine.progress().start_tick;
    view_.status = engine.status();
    window_.Show(kit_.screen, engine.progress(), view_, starting, ending);
    if (kit_.refresh) kit_.refresh();
  }
  void OnEvent(const zmodem::Event& event) override {
    if (event.kind == zmodem::EventKind::kFileStarted && view_.direction == 1) {
      view_.file_name = BaseName(handle_.receive_name);
    }
  }

 private:
  Kit& kit_;
  TransferWindow& window_;
  const ZmodemHandle& handle_;
  TransferView view_;
};

void FlushLine(Port& port) {
  port.FlushReceive();
  port.FlushTransmit();
}

}  // namespace

void ZmodemInit(Kit& kit, std::unique_ptr<ZmodemHandle>& handle, uint16_t) {
  handle = std::make_unique<ZmodemHandle>();
  handle->settings.handshake_wait = 1092;
  kit.line.SetCommStatus(0);
}

void ZmodemDone(std::unique_ptr<ZmodemHandle>& handle) { handle.reset(); }

bool AcceptUpload(ZmodemHandle& handle) {
  handle.receive_name = handle.transfer_path;
  return true;
}

void TransferFile(Kit& kit, TransferWindow& window, uint8_t, bool receive, std::string_view path) {
  Port* port = kit.line.PortHandle();
  if (port == nullptr) {
    kit.local.WriteLine("No modem line in local mode: nothing transferred.");
    return;
  }
  if (kit.delay) kit.delay(100);
  FlushLine(*port);

  std::unique_ptr<ZmodemHandle> handle;
  ZmodemInit(kit, handle, 0);
  handle->settings.handshake_wait = kHandshakeTicks;
  handle->settings.handshake_tries = kHandshakeTries;
  handle->transfer_path = std::string(path);

  zmodem::PortLink link(*port);
  WindowObserver observer(kit, window, *handle, receive, port->ReadSettings());
  uint32_t status;
  if (receive) {
    UploadStore store(*handle);
    zmodem::Receiver receiver(handle->settings, store);
    status = zmodem::RunSession(receiver, link, kit.clock, observer, kSettleTicks);
  } else {
    zmodem::DiskFileSource source({handle->transfer_path});
    zmodem::Sender sender(handle->settings, source);
    status = zmodem::RunSession(sender, link, kit.clock, observer, kSettleTicks);
  }
  kit.line.SetCommStatus(static_cast<int>(status));
  if (status != 0) {
    kit.local.Write("\r\nZmodem transfer failed   " + std::to_string(status) + "  \r\n");
  } else {
    kit.local.Write("\r\nZmodem transfer complete\r\n");
  }
  kit.local.Write("\r\n");
  FlushLine(*port);
  ZmodemDone(handle);
}

}  // namespace ky
