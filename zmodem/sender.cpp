#include "zmodem/sender.h"

#include <algorithm>

#include "zmodem/crc.h"

namespace ky::zmodem {
namespace {

constexpr size_t kOutputHighWater = 16384;  // engine-side bytes beyond which we stop producing
constexpr uint64_t kTickUs = 10'000'000u / 182u;
// The data a probe carries: the shortest subpacket, since a receiver out of
// step reads it whole before it answers.
constexpr uint16_t kProbeLength = kBlockLengths[0];

}  // namespace

Sender::Sender(const Settings& settings, FileSource& source) : Engine(settings), source_(source) {
  block_ = settings.block_length;
}

void Sender::OnStart(uint32_t now) {
  last_heard_ = now;
  if (!OpenNextFile()) {
    Finish(FirstFailure() != 0 ? FirstFailure() : kStatusNoFiles);
    return;
  }
  BeginFile(file_.name, file_.size);
  static constexpr uint8_t kInvite[] = {'r', 'z', '\r'};
  SendRaw(kInvite);
  SendZrqinit();
  Rearm();
}

void Sender::SendZrqinit() {
  state_ = State::kHandshake;
  SendHex(Header::AtPosition(kZrqinit, 0));
  resend_at_ = Now() + settings().handshake_wait;
}

// Four round trips, rounded up to whole ticks, and a tick for the rounding
// of the deadline; a second until a round trip was measured.
uint32_t Sender::ProbeWait() const {
  const uint64_t round_trip = window_.round_trip_us();
  if (round_trip == 0) return std::min<uint32_t>(18, settings().data_wait);
  const uint64_t ticks = (4 * round_trip + kTickUs - 1) / kTickUs + 1;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ticks, 2, settings().data_wait));
}

void Sender::Rearm() {
  if (Finished()) {
    SetDeadline(std::nullopt);
    return;
  }
  std::optional<uint32_t> at = resend_at_;
  if (InFile()) {
    const uint32_t give_up = last_heard_ + settings().data_wait * settings().data_tries;
    if (!at || !TickReached(give_up, *at)) at = give_up;
  }
  SetDeadline(at);
}

void Sender::OnTick(uint32_t now) {
  if (InFile() && now - last_heard_ >= settings().data_wait * settings().data_tries) {
    Abort(kStatusTimedOut, now);
    return;
  }
  if (resend_at_ && TickReached(now, *resend_at_)) {
    resend_at_.reset();
    switch (state_) {
      case State::kHandshake:
        if (++tries_ >= settings().handshake_tries) {
          Abort(kStatusNoHandshake, now);
          return;
        }
        [[fallthrough]];
      case State::kFileHeader:
      case State::kEof:
        Resend();
        break;
      case State::kData:
        Probe();
        break;
      case State::kFin:
        if (++tries_ >= settings().finish_tries) {
          Finish(SessionStatus());
          return;
        }
        SendZfin();
        break;
    }
  }
  Pump();
  Rearm();
}

void Sender::OnLineLost(uint32_t) {
  Finish(state_ == State::kFin ? SessionStatus() : kStatusNoCarrier);
}

bool Sender::OpenNextFile() {
  for (;;) {
    uint32_t failed = 0;
    const auto next = source_.OpenNext(file_, failed);
    if (next == FileSource::Next::kOpened) return true;
    if (next == FileSource::Next::kNone) return false;
    Emit(EventKind::kFileSkipped, file_.name, 0, failed);
    NoteFailure(failed);
  }
}

void Sender::NextFile() {
  if (OpenNextFile()) {
    SendFileHeader();
  } else {
    SendFin();
  }
}

void Sender::Resend() {
  switch (state_) {
    case State::kHandshake:
      SendZrqinit();
      break;
    case State::kFileHeader:
      SendFileHeader();
      break;
    case State::kEof:
      ResendEnd();
      break;
    case State::kData:
    case State::kFin:
      break;  // what they repeat depends on why
  }
}

// A ZEOF unanswered, or a damaged header after it, perhaps a ZRPOS lost: rz
// takes a ZEOF only where it stands and asks again only after ten quiet
// seconds, which repeated ZEOFs never leave it. So the file's last bytes go
// again before the ZEOF, in a frame that a receiver standing elsewhere
// answers at once with its position; the waits still double.
void Sender::ResendEnd() {
  const uint32_t wait = resend_wait_;
  Restart(position_ - std::min<uint32_t>(position_, kProbeLength));
  Pump();
  if (Finished() || state_ != State::kEof) return;
  resend_at_ = Now() + wait;
  resend_wait_ = std::min(wait * 2, settings().data_wait);
}

void Sender::SendFileHeader() {
  state_ = State::kFileHeader;
  BeginFile(file_.name, file_.size);
  SendBinaryHeader(Header::WithFlags(kZfile, kZcbin));
  SendSubpacket(EncodeFileInfo(file_), kZcrcw);
  EndUnit();
  resend_at_ = Now() + settings().data_wait;
}

void Sender::SendFin() {
  state_ = State::kFin;
  tries_ = 0;
  SendZfin();
}

void Sender::SendZfin() {
  SendHex(Header::AtPosition(kZfin, 0));
  resend_at_ = Now() + settings().finish_wait;
}

void Sender::SendEof() {
  state_ = State::kEof;
  eof_sent_ = true;
  SendBinaryHeader(Header::AtPosition(kZeof, position_));
  EndUnit();
  resend_at_ = Now() + resend_wait_;
  resend_wait_ = std::min(resend_wait_ * 2, settings().data_wait);
}

void Sender::StreamFrom(uint32_t position) {
  state_ = State::kData;
  position_ = acked_ = position;
  waiting_reply_ = false;
  since_ack_request_ = 0;
  rtt_probe_open_ = false;
  stalled_ = false;
  resend_at_.reset();
  window_.Resumed(NowMicroseconds());
}

void Sender::StartData(uint32_t position) {
  StreamFrom(position);
  StartAt(position);
  frame_open_ = false;
  eof_sent_ = false;
  // Each file starts at full length; its own errors shorten it.
  error_gap_ = {};
  SizeBlock();
  MarkUnderWay();
  ClearErrorRun();
  Emit(EventKind::kFileStarted, file_.name, position);
}

void Sender::EndFrame(uint8_t end) {
  SendSubpacket({}, end);
  EndUnit();
  frame_open_ = false;
}

void Sender::Restart(uint32_t position) {
  if (CountError()) {
    Abort(kStatusTooManyErrors, Now());
    return;
  }
  DropUnsent();
  // Close whatever frame the receiver may still be reading, so that it sees
  // the next ZDATA header as a header.
  EndFrame(kZcrce);
  StreamFrom(position);
  error_gap_.Error();
  SizeBlock();
}

void Sender::SizeBlock() {
  block_ = BlockForErrorGap(error_gap_.Current(), settings().block_length);
  ShowBlockSize(block_);
}

void Sender::Acknowledged(uint32_t position) {
  if (position > position_ || position < acked_) return;
  const uint64_t now_us = NowMicroseconds();
  window_.Confirmed(position - acked_, now_us);
  acked_ = position;
  ClearErrorRun();
  if (rtt_probe_open_ && position >= rtt_probe_position_) {
    window_.RoundTrip(now_us - rtt_probe_us_, rtt_probe_ahead_);
    rtt_probe_open_ = false;
  }
  if (stalled_ && position_ - acked_ < window_.BytesFor(block_)) {
    stalled_ = false;
    resend_at_.reset();
  }
  if (waiting_reply_ && position == position_) {
    waiting_reply_ = false;
    resend_at_.reset();
    resend_wait_ = ProbeWait();
  }
}

// A receiver that lost our frame (its ZRPOS was damaged) takes only a header:
// a short subpacket goes out in a frame of its own and ends with a ZCRCW,
// which a receiver in step answers with a ZACK and one behind with its ZRPOS.
// The probe carries data, as every ZDATA header ahead of the receiver must:
// rz keeps an empty subpacket from a header ahead of it and, on reaching that
// position, replays it forever. With no data left the ZEOF is the question.
void Sender::Probe() {
  if (frame_open_) EndFrame(kZcrce);
  const auto end = WriteNextSubpacket(true);
  if (!end) return;
  if (*end != kZcrcw) {
    AfterSubpacket(*end);
    return;
  }
  frame_open_ = false;
  waiting_reply_ = true;
  if (!stalled_ && resend_wait_ == 0) resend_wait_ = ProbeWait();
  stalled_ = false;
  resend_at_ = Now() + resend_wait_;
  resend_wait_ = std::min(resend_wait_ * 2, settings().data_wait);
}

void Sender::Pump() {
  while (state_ == State::kData && !waiting_reply_ && !Finished() && Output().size() < kOutputHighWater) {
    if (streaming_ && position_ - acked_ >= window_.BytesFor(block_)) {
      if (!stalled_) {
        stalled_ = true;
        resend_wait_ = ProbeWait();
        resend_at_ = Now() + resend_wait_;
      }
      return;
    }
    const auto end = WriteNextSubpacket(false);
    if (!end || !AfterSubpacket(*end)) return;
  }
}

std::optional<uint8_t> Sender::WriteNextSubpacket(bool ask) {
  block_buffer_.resize(settings().block_length);
  uint32_t failed = 0;
  const uint16_t want = ask ? std::min(block_, kProbeLength) : block_;
  const long got = source_.Read(position_, std::span<uint8_t>(block_buffer_.data(), want), failed);
  if (got < 0) {
    Abort(failed, Now());
    return std::nullopt;
  }
  const auto n = static_cast<uint32_t>(got);
  if (n == 0) {
    // At the end of the file a ZDATA frame goes first, if only with an
    // empty subpacket, since some receivers take a ZEOF only after one; but
    // a header with no data only where the receiver is known to stand.
    if (!frame_open_ && acked_ != position_) return kZcrce;
    ask = false;
  }
  if (!frame_open_) {
    SendBinaryHeader(Header::AtPosition(kZdata, position_));
    frame_open_ = true;
    segment_start_ = position_;
  }
  const uint8_t end = ask ? kZcrcw : FrameEndFor(n);
  SendSubpacket(std::span<const uint8_t>(block_buffer_.data(), n), end);
  EndUnit();
  position_ += n;
  since_ack_request_ += n;
  error_gap_.Sent(n);
  SizeBlock();
  NoteProgress(position_, Now());
  return end;
}

uint8_t Sender::FrameEndFor(uint32_t length) const {
  if (length < block_) return kZcrce;  // the end of the file
  if (!streaming_) return position_ + length - segment_start_ >= segment_ ? kZcrcw : kZcrcg;
  return since_ack_request_ + length >= std::max<uint32_t>(block_, window_.BytesFor(block_) / 4) ? kZcrcq : kZcrcg;
}

bool Sender::AfterSubpacket(uint8_t end) {
  switch (end) {
    case kZcrcq:
      since_ack_request_ = 0;
      if (!rtt_probe_open_) {
        rtt_probe_open_ = true;
        rtt_probe_position_ = position_;
        rtt_probe_us_ = NowMicroseconds();
        rtt_probe_ahead_ = position_ - acked_;
      }
      return true;
    case kZcrce:
      frame_open_ = false;
      resend_wait_ = ProbeWait();
      SendEof();
      return false;
    case kZcrcw:
      frame_open_ = false;
      waiting_reply_ = true;
      resend_wait_ = settings().data_wait;
      resend_at_ = Now() + resend_wait_;
      return false;
    default:
      return true;
  }
}

void Sender::SendFileCrc(uint32_t length) {
  uint32_t crc = 0;
  uint32_t offset = 0;
  std::vector<uint8_t> chunk(65536);
  while (length == 0 || offset < length) {
    const uint32_t want = length == 0 ? 65536u : std::min<uint32_t>(65536u, length - offset);
    uint32_t failed = 0;
    const long got = source_.Read(offset, std::span<uint8_t>(chunk.data(), want), failed);
    if (got <= 0) break;
    crc = Crc32(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(got)), crc);
    offset += static_cast<uint32_t>(got);
  }
  SendHex(Header::AtPosition(kZcrc, crc));
}

void Sender::FileDone(uint32_t status) {
  Emit(EventKind::kFileFinished, file_.name, position_, status);
  NoteFailure(status);
  NextFile();
}

void Sender::EndFile(uint32_t status) {
  DropUnsent();
  if (frame_open_) EndFrame(kZcrce);
  FileDone(status);
}

void Sender::TakeReceiverOptions(const Header& zrinit) {
  const uint8_t flags = zrinit.Zf0();
  UseCrc32(settings().crc32 && (flags & kCanFc32));
  if (flags & kEscCtl) EscapeControls();
  segment_ = static_cast<uint32_t>(zrinit.data[0]) | static_cast<uint32_t>(zrinit.data[1]) << 8;
  streaming_ = segment_ == 0 && (flags & kCanFdx) && (flags & kCanOvio);
  if (!streaming_ && segment_ == 0) segment_ = settings().block_length;
}

void Sender::OnZrinit(const Header& header) {
  if (state_ == State::kHandshake) {
    TakeReceiverOptions(header);
    tries_ = 0;
    // A receiver that started before our ZRQINIT arrived answers it with
    // a second ZRINIT; that one must not bring a second ZFILE.
    echoed_zrinit_ = 1;
    SendFileHeader();
  } else if (state_ == State::kFileHeader) {
    if (echoed_zrinit_ > 0) {
      --echoed_zrinit_;
    } else {
      SendFileHeader();  // the receiver did not get our ZFILE
    }
  } else if (state_ == State::kEof || (state_ == State::kData && eof_sent_)) {
    EndFile(kStatusOk);
  } else if (state_ == State::kFin) {
    SendZfin();  // the receiver still waits for a file: our ZFIN was lost
  }
}

void Sender::OnZrpos(uint32_t position) {
  if (state_ == State::kFileHeader) {
    if (position > file_.size) {
      Abort(kStatusBadFilePosition, Now());
      return;
    }
    StartData(position);
  } else if (state_ == State::kData || state_ == State::kEof) {
    if (position > position_ && position > file_.size) {
      Abort(kStatusBadFilePosition, Now());
      return;
    }
    // The receiver holds all before the position it asks for: past what
    // it confirmed, that is progress, and the errors start counting anew.
    // A slow line and a busy machine make for few ZACKs, and a long file
    // with an error every so often must not end as too many errors.
    if (position > acked_) {
      acked_ = position;
      ClearErrorRun();
    }
    Restart(position);
  }
}

void Sender::OnZfin() {
  if (state_ == State::kFin) {
    static constexpr uint8_t kOverAndOut[] = {'O', 'O'};
    SendRaw(kOverAndOut);
    EndUnit();
    Finish(SessionStatus());
  } else {
    DropUnsent();
    Finish(kStatusCancelRequested);
  }
}

// The sender's dispatch: each header the receiver sends, in any state.
void Sender::OnHeader(const Header& header, HeaderForm) {
  last_heard_ = Now();
  switch (header.type) {
    case kZrinit:
      OnZrinit(header);
      break;
    case kZack:
      if (state_ == State::kData || state_ == State::kEof) Acknowledged(header.Position());
      break;
    case kZrpos:
      OnZrpos(header.Position());
      if (Finished()) return;
      break;
    case kZskip:
      if (InFile()) EndFile(kStatusSkipFile);
      break;
    case kZnak:
      Resend();
      break;
    case kZcrc:
      if (state_ == State::kFileHeader) SendFileCrc(header.Position());
      break;
    case kZchallenge:
      SendHex(Header{kZack, header.data});
      break;
    case kZfin:
      OnZfin();
      return;
    case kZabort:
    case kZferr:
      DropUnsent();
      SendHex(Header::AtPosition(kZfin, 0));
      Finish(header.type == kZferr ? kStatusFileRejected : kStatusCancelRequested);
      return;
    default:
      break;  // ZRQINIT and the like: an echo of our own
  }
  Pump();
  Rearm();
}

void Sender::OnBadHeader() {
  switch (state_) {
    case State::kHandshake:
    case State::kFileHeader:
    case State::kEof:
      Resend();
      break;
    case State::kData:
      // Probably a ZRPOS or ZACK hit by noise: ask where the receiver stands.
      if (!waiting_reply_) {
        resend_wait_ = ProbeWait();
        Probe();
      }
      break;
    case State::kFin:
      SendHex(Header::AtPosition(kZfin, 0));
      break;
  }
  Rearm();
}

void Sender::OnCancel() {
  DropUnsent();
  Finish(kStatusCancelRequested);
}

}  // namespace ky::zmodem
