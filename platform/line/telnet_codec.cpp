/*
 * Decodes the peer's bytes one at a time through a state machine (data, command, option,
 * subnegotiation) and escapes outgoing data, queueing negotiation replies in answers_ for
 * TakeAnswers(). An undecided codec passes plain bytes at once and holds raw bytes from the first
 * ambiguous one until Decide() turns the protocol on, replaying them as telnet, or off, releasing
 * them as data. Negotiate() keeps one state per option in ours_ (moved by DO/DONT) and theirs_
 * (moved by WILL/WONT); a request sent here leaves kWantYes, so the peer's reply settles it
 * without another answer.
 */
#include "platform/line/telnet_codec.h"

#include <utility>

namespace ky {
namespace {

using namespace telnet;

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
// Longer subnegotiations than any we read are kept only this far.
constexpr size_t kSubLimit = 64;
// Terminal names are cut to this many printable characters.
constexpr size_t kTerminalNameLimit = 40;

// Options enabled on our side when the peer sends DO; any other gets WONT, and WeAccept's
// complement gets DONT.
bool WeOffer(uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
bool WeAccept(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kWindowSize || option == kTerminalType;
}

}  // namespace

TelnetCodec::TelnetCodec(Start start) {
  if (start == Start::kOn) TurnOn();
}

void TelnetCodec::TurnOn() {
  on_ = decided_ = true;
  Ask(kWill, kEcho);
  Ask(kWill, kSuppressGoAhead);
  Ask(kWill, kBinary);
  Ask(kDo, kBinary);
  Ask(kDo, kWindowSize);
}

void TelnetCodec::Ask(uint8_t verb, uint8_t option) {
  (verb == kWill ? ours_ : theirs_)[option] = Q::kWantYes;
  Send({kIac, verb, option});
}

void TelnetCodec::Send(std::initializer_list<uint8_t> bytes) { answers_.insert(answers_.end(), bytes); }

std::vector<uint8_t> TelnetCodec::TakeAnswers() { return std::exchange(answers_, {}); }

void TelnetCodec::Decode(std::span<const uint8_t> wire, std::vector<uint8_t>& data) {
  for (const uint8_t byte : wire) DecodeByte(byte, data);
}

void TelnetCodec::DecodeByte(uint8_t byte, std::vector<uint8_t>& data) {
  if (!decided_) {
    UndecidedByte(byte, data);
    return;
  }
  if (!on_) {
    data.push_back(byte);
    return;
  }
  switch (state_) {
    case State::kData: DataByte(byte, data); return;
    case State::kCommand: CommandByte(byte, data); return;
    case State::kOption: OptionByte(byte); return;
    case State::kSubOption: SubOptionByte(byte); return;
    case State::kSub: SubByte(byte); return;
    case State::kSubCommand: SubCommandByte(byte); return;
  }
}

void TelnetCodec::UndecidedByte(uint8_t byte, std::vector<uint8_t>& data) {
  const bool after_cr = std::exchange(after_cr_, byte == kCr);
  // Held only from a byte telnet and a plain line read differently: IAC, or NUL or LF right after
  // CR; with a, b, CR, LF the first three pass at once and the LF waits.
  if (undecided_.empty() && byte != kIac && !(after_cr && (byte == 0 || byte == kLf))) {
    data.push_back(byte);  // the same byte either way
    return;
  }
  if (undecided_.empty()) undecided_after_cr_ = after_cr;
  undecided_.push_back(byte);
  if (!undecided_iac_) {
    undecided_iac_ = byte == kIac;
  } else if (byte == kIac) {
    undecided_iac_ = false;  // IAC IAC: 255 to a telnet client, two to a plain line
  } else {
    // Bytes from kSe (240) through 254 after IAC are telnet commands and turn the protocol on; a
    // lower byte means a plain line.
    Decide(byte >= kSe, data);  // a command, or a byte after IAC that no telnet client sends
    return;
  }
  if (undecided_.size() > kUndecidedLimit) Decide(false, data);
}

void TelnetCodec::Decide(bool on, std::vector<uint8_t>& data) {
  const std::vector<uint8_t> waited = std::exchange(undecided_, {});
  undecided_iac_ = false;
  if (!on) {
    decided_ = true;
    answers_.clear();  // a plain line gets no telnet byte from here on
    data.insert(data.end(), waited.begin(), waited.end());
    return;
  }
  TurnOn();
  // Decoded afresh as telnet, from just after the last plain byte.
  after_cr_ = undecided_after_cr_;
  for (const uint8_t byte : waited) DecodeByte(byte, data);
}

void TelnetCodec::Ask() {
  if (decided_ || asked_) return;
  asked_ = true;
  // Marked wanted so the peer's WILL TERMINAL-TYPE counts as the reply and, in Negotiate(), brings
  // the request for the name.
  theirs_[kTerminalType] = Q::kWantYes;
  Send({kQuestion[0], kQuestion[1], kQuestion[2]});
}

void TelnetCodec::NoAnswer(std::vector<uint8_t>& data) {
  if (!decided_) Decide(false, data);
}

void TelnetCodec::DataByte(uint8_t byte, std::vector<uint8_t>& data) {
  if (byte == kIac) {
    state_ = State::kCommand;
  } else if (after_cr_ && (byte == 0 || byte == kLf)) {
    after_cr_ = false;
  } else {
    data.push_back(byte);
    // Only a CR from a peer not in binary mode makes the next NUL or LF disposable.
    after_cr_ = byte == kCr && theirs_[kBinary] != Q::kYes;
  }
}

void TelnetCodec::CommandByte(uint8_t byte, std::vector<uint8_t>& data) {
  if (byte == kIac) {
    data.push_back(kIac);
    after_cr_ = false;
    state_ = State::kData;
  } else {
    Command(byte);
  }
}

void TelnetCodec::OptionByte(uint8_t byte) {
  Negotiate(verb_, byte);
  state_ = State::kData;
}

void TelnetCodec::SubOptionByte(uint8_t byte) {
  sub_option_ = byte;
  sub_.clear();
  state_ = State::kSub;
}

void TelnetCodec::SubByte(uint8_t byte) {
  if (byte == kIac) {
    state_ = State::kSubCommand;
  } else if (sub_.size() < kSubLimit) {
    sub_.push_back(byte);
  }
}

void TelnetCodec::SubCommandByte(uint8_t byte) {
  if (byte == kIac) {
    if (sub_.size() < kSubLimit) sub_.push_back(kIac);
    state_ = State::kSub;
  } else if (byte == kSe) {
    Subnegotiation();
    state_ = State::kData;
  } else {
    // A command inside an unfinished subnegotiation ends it unread.
    Command(byte);
  }
}

// The byte after IAC (not IAC itself).
void TelnetCodec::Command(uint8_t byte) {
  // WILL, WONT, DO and DONT are the values from kWill up; IAC itself is handled by the caller.
  if (byte >= kWill) {
    verb_ = byte;
    state_ = State::kOption;
  } else if (byte == kSb) {
    state_ = State::kSubOption;
  } else {
    state_ = State::kData;  // NOP, GA, AYT and the like carry nothing for the door
  }
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t option) {
  const bool about_them = verb == kWill || verb == kWont;
  Q& state = (about_them ? theirs_ : ours_)[option];
  const bool enable = verb == kWill || verb == kDo;
  const uint8_t yes = about_them ? kDo : kWill;
  const uint8_t no = about_them ? kDont : kWont;
  if (enable) {
    const Q was = state;
    if (was == Q::kNo) {
      if (about_them ? WeAccept(option) : WeOffer(option)) {
        state = Q::kYes;
        Send({kIac, yes, option});
      } else {
        Send({kIac, no, option});
      }
    } else {
      // Already yes, or kWantYes: the peer agreed to our request, as WILL NAWS after TurnOn's DO
      // NAWS, so it becomes yes with no reply.
      state = Q::kYes;  // an answer to our own request is not answered
    }
    if (was != Q::kYes && state == Q::kYes && about_them && option == kTerminalType) {
      Send({kIac, kSb, kTerminalType, kTerminalTypeSend, kIac, kSe});
    }
  } else {
    // A refusal is answered only for an option that was on; refusing our pending request just sets
    // it back to no.
    if (state == Q::kYes) Send({kIac, no, option});
    state = Q::kNo;
  }
}

void TelnetCodec::Subnegotiation() {
  if (sub_option_ == kWindowSize && sub_.size() == 4) {
    // NAWS carries two big-endian 16-bit values: bytes 0 80 0 24 give 80 columns and 24 rows; any
    // other length is ignored.
    peer_.columns = static_cast<uint16_t>(sub_[0] << 8 | sub_[1]);
    peer_.rows = static_cast<uint16_t>(sub_[2] << 8 | sub_[3]);
  } else if (sub_option_ == kTerminalType && !sub_.empty() && sub_[0] == kTerminalTypeIs) {
    std::string name;
    for (size_t i = 1; i < sub_.size() && name.size() < kTerminalNameLimit; ++i) {
      if (sub_[i] >= 0x20 && sub_[i] < 0x7f) name.push_back(static_cast<char>(sub_[i]));
    }
    peer_.name = name;
  }
}

TelnetCodec::Encoded TelnetCodec::Encode(uint8_t byte) const {
  if (on_ && byte == kIac) return {{kIac, kIac}, 2};
  // CR NUL keeps a lone CR intact while the peer has not accepted our binary mode; a codec not on
  // returns every byte unchanged.
  if (on_ && byte == kCr && ours_[kBinary] != Q::kYes) return {{kCr, 0}, 2};
  return {{byte, 0}, 1};
}

void TelnetCodec::Encode(std::span<const uint8_t> data, std::vector<uint8_t>& wire) const {
  for (const uint8_t byte : data) {
    const Encoded encoded = Encode(byte);
    wire.insert(wire.end(), encoded.bytes.begin(), encoded.bytes.begin() + encoded.size);
  }
}

}  // namespace ky
