#pragma once
// The receiving side of a Zmodem session: answers the sender's invitation,
// takes each offered file into the FileStore, asks for lost data again at
// once (ZRPOS) and ends with ZFIN and "OO". Remote commands (ZCOMMAND) are
// always refused, never run.
#include "zmodem/engine.h"

namespace ky::zmodem {

class Receiver final : public Engine {
 public:
  // After our ZFIN the session ends with the sender's "OO", once the line
  // has been quiet for about a round trip (LineQuiet, from the driver), or
  // at the latest once it has been quiet this long (2 s); the finish wait
  // and tries of the settings bound it while the sender keeps talking.
  static constexpr uint32_t kFinishQuietTicks = 37;
  // A sender silent this long in the middle of a file is asked again (2 s).
  static constexpr uint32_t kSilenceTicks = 37;

  Receiver(const Settings& settings, FileStore& store);

  bool Closing() const override;
  void LineQuiet(uint32_t now) override;
  // In step with a frame whose last subpacket (ZCRCG) wants no answer.
  bool Streaming() const override;
  // Files that arrived whole in this session.
  int files_received() const { return files_received_; }

 private:
  enum class State : uint8_t {
    kWaitFile,     // ZRINIT sent: ZFILE, ZSINIT or ZFIN may come
    kZsinitData,   // ZSINIT header read, its subpacket follows
    kFileInfo,     // ZFILE header read, its subpacket follows
    kCommandData,  // ZCOMMAND header read, its subpacket follows
    kResync,       // ZRPOS sent: waiting for ZDATA at our position
    kData,         // in step: taking data subpackets
    kFinish,       // ZFIN sent: waiting for "OO"
  };

  void OnStart(uint32_t now) override;
  void OnTick(uint32_t now) override;
  void OnLineLost(uint32_t now) override;
  // Our abort leaves no trace of a file under way.
  void OnAbort() override { DropFile(); }

  void OnHeader(const Header& header, HeaderForm form) override;
  void OnZdata(uint32_t position);
  void OnZfin();
  void OnBadHeader() override;
  void OnSubpacket(std::span<const uint8_t> data, uint8_t end) override;
  void OnBadSubpacket() override;
  void OnStrayFrameEnd(uint8_t end) override;
  void OnCancel() override;
  void OnOtherByte(uint8_t byte) override;

  void SendZrinit();
  // Asks for the data from our position again; `holdoff` skips a repeat of
  // the same request sent so recently that its answer may be on its way.
  void AskPosition(bool holdoff);
  // ZRPOS at our position, remembered for the holdoff; the data resyncs.
  void SendZrpos();
  // Our ZFIN, and the wait for the sender's "OO" or its silence.
  void SendZfin();
  // The status once every file is in: the first failure, else whether any arrived.
  uint32_t SessionStatus() const;
  // Counts a damaged frame of the file's data; past the limit drops the
  // file, ends the session and returns true.
  bool GiveUpOnErrors();
  void FileData(std::span<const uint8_t> data, uint8_t end);
  void EndOfFile(uint32_t position);
  void DropFile();
  void Fail(uint32_t status);
  void WaitForFrames();

  FileStore& store_;
  State state_ = State::kWaitFile;
  bool file_open_ = false;
  uint32_t position_ = 0;
  uint32_t skip_ = 0;  // bytes of a repeated ZDATA we already hold
  uint8_t last_end_ = 0;  // how the frame's last data subpacket ended; 0 before the first
  int tries_ = 0;
  int files_received_ = 0;
  int o_count_ = 0;
  uint32_t last_ask_position_ = 0;
  uint32_t last_ask_tick_ = 0;
  bool asked_ = false;
  uint32_t answer_ticks_ = 2;  // how long a ZRPOS took to be answered, last time
  uint32_t finish_heard_ = 0;  // last byte from the sender after our ZFIN
};

}  // namespace ky::zmodem
