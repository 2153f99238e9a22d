#include "zmodem/receiver.h"

#include <algorithm>

namespace ky::zmodem {

Receiver::Receiver(const Settings& settings, FileStore& store) : Engine(settings), store_(store) {}

void Receiver::OnStart(uint32_t now) {
  SendZrinit();
  SetTimer(now, settings().handshake_wait);
}

void Receiver::SendZrinit() {
  uint8_t flags = kCanFdx | kCanOvio;
  if (settings().crc32) flags |= kCanFc32;
  if (settings().escape_all) flags |= kEscCtl;
  SendHex(Header::WithFlags(kZrinit, flags));
}

void Receiver::WaitForFrames() { SetTimer(Now(), settings().data_wait); }

void Receiver::OnTick(uint32_t now) {
  if (state_ == State::kFinish && now - finish_heard_ >= kFinishQuietTicks) {
    // Every file is in: a sender that has gone quiet will send no "OO" now.
    Finish(SessionStatus());
    return;
  }
  if ((state_ == State::kData || state_ == State::kResync) && now - LastInput() >= kSilenceTicks &&
      now - last_ask_tick_ >= kSilenceTicks) {
    // The sender went quiet in the middle of its data: most likely it waits
    // for the answer to a frame end that noise destroyed. Ask at once
    // (the timeouts that end the session keep running).
    SendZrpos();
  }
  if (!TimerDue(now)) return;
  ++tries_;
  switch (state_) {
    case State::kWaitFile:
    case State::kZsinitData:
    case State::kFileInfo:
    case State::kCommandData: {
      // Until the first file is offered we are still shaking hands.
      const bool handshaking = Handshaking();
      if (tries_ >= (handshaking ? settings().handshake_tries : settings().data_tries)) {
        Abort(handshaking ? kStatusNoHandshake : kStatusTimedOut, now);
        return;
      }
      state_ = State::kWaitFile;
      SendZrinit();
      SetTimer(now, handshaking ? settings().handshake_wait : settings().data_wait);
      return;
    }
    case State::kResync:
    case State::kData:
      if (tries_ >= settings().data_tries) {
        DropFile();
        Abort(kStatusTimedOut, now);
        return;
      }
      AskPosition(false);
      return;
    case State::kFinish:
      if (tries_ >= settings().finish_tries) {
        Finish(SessionStatus());
        return;
      }
      SendZfin();
      return;
  }
}

void Receiver::OnLineLost(uint32_t) {
  if (state_ == State::kFinish) {
    Finish(SessionStatus());
    return;
  }
  DropFile();
  Finish(kStatusNoCarrier);
}

void Receiver::AskPosition(bool holdoff) {
  if (holdoff && asked_ && last_ask_position_ == position_ &&
      Now() - last_ask_tick_ < 2 * answer_ticks_ + 2) {
    return;  // the answer to the same request is probably still on its way
  }
  SendZrpos();
  WaitForFrames();
}

void Receiver::SendZrpos() {
  SendHex(Header::AtPosition(kZrpos, position_));
  asked_ = true;
  last_ask_position_ = position_;
  last_ask_tick_ = Now();
  state_ = State::kResync;
}

void Receiver::SendZfin() {
  SendHex(Header::AtPosition(kZfin, 0));
  SetTimer(Now(), std::min(settings().finish_wait, kFinishQuietTicks));
}

uint32_t Receiver::SessionStatus() const {
  if (FirstFailure() != 0) return FirstFailure();
  return files_received_ > 0 ? kStatusOk : kStatusNoFiles;
}

bool Receiver::GiveUpOnErrors() {
  if (!CountError()) return false;
  DropFile();
  Abort(kStatusTooManyErrors, Now());
  return true;
}

void Receiver::DropFile() {
  if (!file_open_) return;
  store_.Discard();
  file_open_ = false;
}

void Receiver::Fail(uint32_t status) {
  SendHex(Header::AtPosition(kZferr, position_));
  DropFile();
  Abort(status, Now());
}

void Receiver::OnZdata(uint32_t position) {
  if (!file_open_) {
    if (state_ == State::kWaitFile) SendZrinit();
    return;
  }
  if (position > position_) {
    AskPosition(true);
    return;
  }
  if (asked_) {
    answer_ticks_ = std::max<uint32_t>(1, Now() - last_ask_tick_);
    asked_ = false;
  }
  skip_ = position_ - position;  // a repeat of data we hold: drop that much
  state_ = State::kData;
  last_end_ = 0;
  WaitForFrames();
}

void Receiver::OnZfin() {
  if (file_open_) {
    DropFile();
    NoteFailure(kStatusCancelRequested);
  }
  state_ = State::kFinish;
  o_count_ = 0;
  tries_ = 0;
  finish_heard_ = Now();
  SendZfin();
}

// The receiver's dispatch: each header the sender sends, in any state.
void Receiver::OnHeader(const Header& header, HeaderForm) {
  if (state_ != State::kFinish) tries_ = 0;
  switch (header.type) {
    case kZrqinit:
      DropFile();
      state_ = State::kWaitFile;
      SendZrinit();
      SetTimer(Now(), settings().handshake_wait);
      return;
    case kZsinit:
      if (header.Zf0() & kTescCtl) EscapeControls();
      state_ = State::kZsinitData;
      WaitForFrames();
      return;
    case kZfile:
      DropFile();
      state_ = State::kFileInfo;
      WaitForFrames();
      return;
    case kZcommand:
      DropFile();
      state_ = State::kCommandData;
      WaitForFrames();
      return;
    case kZdata:
      OnZdata(header.Position());
      return;
    case kZeof:
      if (file_open_) {
        EndOfFile(header.Position());
      } else if (state_ == State::kWaitFile) {
        SendZrinit();  // our answer to this end of file was lost
      }
      return;
    case kZfin:
      OnZfin();
      return;
    case kZabort:
    case kZferr:
    case kZcan:
      DropFile();
      Finish(kStatusCancelRequested);
      return;
    case kZfreecnt:
      SendHex(Header::AtPosition(kZack, 0));
      return;
    case kZnak:
      if (state_ == State::kWaitFile) SendZrinit();
      return;
    default:
      return;  // headers only a receiver sends: an echo of our own
  }
}

void Receiver::OnBadHeader() {
  switch (state_) {
    case State::kWaitFile:
      SendZrinit();
      return;
    case State::kResync:
    case State::kData:
      if (GiveUpOnErrors()) return;
      // While data we asked to be repeated is still arriving, a damaged
      // "header" is mostly that stale data.
      AskPosition(state_ == State::kResync);
      return;
    case State::kFinish:
      SendHex(Header::AtPosition(kZfin, 0));
      return;
    default:
      return;
  }
}

void Receiver::OnSubpacket(std::span<const uint8_t> data, uint8_t end) {
  switch (state_) {
    case State::kZsinitData:
      // The attention string is of no use to us: we never interrupt the sender.
      state_ = State::kWaitFile;
      SendHex(Header::AtPosition(kZack, 0));
      return;
    case State::kFileInfo: {
      const auto info = DecodeFileInfo(data);
      if (!info) {
        state_ = State::kWaitFile;
        SendHex(Header::AtPosition(kZnak, 0));
        return;
      }
      MarkUnderWay();
      BeginFile(info->name, info->size_known ? info->size : 0);
      Emit(EventKind::kFileOffered, info->name, progress().file_size);
      if (const uint32_t refused = store_.Open(*info); refused != 0) {
        NoteFailure(refused);
        Emit(EventKind::kFileSkipped, info->name, 0, refused);
        state_ = State::kWaitFile;
        SendHex(Header::AtPosition(kZskip, 0));
        return;
      }
      file_open_ = true;
      position_ = 0;
      skip_ = 0;
      ClearErrorRun();
      Emit(EventKind::kFileStarted, info->name, 0);
      AskPosition(false);
      return;
    }
    case State::kCommandData: {
      // Nothing the other side sends is ever run: refuse with a non-zero status.
      const auto nul = std::find(data.begin(), data.end(), uint8_t{0});
      Emit(EventKind::kCommandRefused, std::string(data.begin(), nul));
      state_ = State::kWaitFile;
      SendHex(Header::AtPosition(kZcompl, 1));
      return;
    }
    case State::kData:
      FileData(data, end);
      return;
    case State::kResync:
      if (end == kZcrcw) AskPosition(false);  // the sender waits for an answer
      return;
    default:
      return;
  }
}

void Receiver::FileData(std::span<const uint8_t> data, uint8_t end) {
  last_end_ = end;
  const size_t held = std::min<size_t>(skip_, data.size());
  skip_ -= static_cast<uint32_t>(held);
  data = data.subspan(held);
  if (!data.empty()) {
    if (data.size() > UINT32_MAX - position_) {
      Fail(kStatusDiskFull);
      return;
    }
    if (const uint32_t failed = store_.Write(data); failed != 0) {
      Fail(failed);
      return;
    }
    position_ += static_cast<uint32_t>(data.size());
    ClearErrorRun();
    tries_ = 0;
    NoteProgress(position_, Now());
  }
  WaitForFrames();
  if (end == kZcrcq || end == kZcrcw) SendHex(Header::AtPosition(kZack, position_));
}

void Receiver::EndOfFile(uint32_t position) {
  if (position != position_ || skip_ != 0) {
    // Data is missing: the sender has been (or is now) told where to go on.
    if (position > position_) AskPosition(true);
    return;
  }
  file_open_ = false;
  if (const uint32_t failed = store_.Commit(); failed != 0) {
    Emit(EventKind::kFileFinished, progress().file_name, position_, failed);
    SendHex(Header::AtPosition(kZferr, position_));
    Abort(failed, Now());
    return;
  }
  ++files_received_;
  Emit(EventKind::kFileFinished, progress().file_name, position_, kStatusOk);
  state_ = State::kWaitFile;
  tries_ = 0;
  SendZrinit();
  WaitForFrames();
}

void Receiver::OnBadSubpacket() {
  switch (state_) {
    case State::kData:
      if (GiveUpOnErrors()) return;
      AskPosition(false);
      return;
    case State::kZsinitData:
    case State::kFileInfo:
    case State::kCommandData:
      CountError();
      state_ = State::kWaitFile;
      SendHex(Header::AtPosition(kZnak, 0));
      return;
    default:
      return;
  }
}

void Receiver::OnStrayFrameEnd(uint8_t end) {
  if (end != kZcrcw) return;
  // The sender waits for an answer to a frame whose header we missed.
  if (state_ == State::kData || state_ == State::kResync) {
    CountError();
    AskPosition(false);
  } else if (state_ == State::kWaitFile) {
    SendZrinit();
  }
}

void Receiver::OnCancel() {
  DropFile();
  Finish(kStatusCancelRequested);
}

bool Receiver::Streaming() const { return !Finished() && state_ == State::kData && last_end_ == kZcrcg; }

bool Receiver::Closing() const { return state_ == State::kFinish && !Finished(); }

void Receiver::LineQuiet(uint32_t) {
  // Every file is in, and the "OO" would have come by now: the sender
  // ended without it (the protocol lets the receiver go either way).
  if (Closing()) Finish(SessionStatus());
}

void Receiver::OnOtherByte(uint8_t byte) {
  if (state_ == State::kFinish) finish_heard_ = Now();
  if (state_ == State::kFinish && byte == 'O' && ++o_count_ >= 2) {
    Finish(SessionStatus());
  }
}

}  // namespace ky::zmodem
