#pragma once
// The telnet protocol (RFC 854, 855) as a pure codec between the raw bytes
// of a caller's connection and the clean 8-bit line above it: bytes from
// the peer in, data and answers out; data in, escaped bytes out. It does
// no I/O.
//
// Input: commands and subnegotiations are removed wherever they fall, split
// over any number of reads; IAC IAC is one byte 255; while the peer does
// not send binary, CR NUL and CR LF give one CR. The peer's window size
// (NAWS) and terminal name (TTYPE) are kept, never passed on as data.
// Output: byte 255 goes out as IAC IAC; while the peer has not accepted
// our binary mode a CR goes out as CR NUL.
// Undecided (Start::kAsk), plain bytes pass as they come; a telnet command
// from the peer turns the protocol on, a byte after IAC that no telnet
// client sends (or too much held) turns it off, and so does NoAnswer().
// Negotiation: once on, the codec offers WILL ECHO, WILL SUPPRESS-GO-AHEAD,
// WILL BINARY, DO BINARY and DO NAWS; it accepts the peer's SGA, BINARY,
// NAWS and TTYPE and refuses everything else. Each option is kept in the
// states of RFC 1143 (no, yes, want yes), so an answer to our own request
// is never answered again and no negotiation loops.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/line/line_stream.h"

namespace ky {

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kNop = 241;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kTerminalType = 24;
inline constexpr uint8_t kWindowSize = 31;

inline constexpr uint8_t kTerminalTypeIs = 0;
inline constexpr uint8_t kTerminalTypeSend = 1;
}  // namespace telnet

class TelnetCodec {
 public:
  enum class Start {
    kOn,   // a telnet connection: negotiate at once
    kAsk,  // undecided: on when the peer sends a telnet command (see Ask()), off at NoAnswer()
  };
  // The question an undecided codec asks (IAC DO TERMINAL-TYPE): every
  // telnet client knows the option and answers WILL or WONT at once, and a
  // plain terminal shows at most two characters of it (CAN is not shown).
  static constexpr std::array<uint8_t, 3> kQuestion = {telnet::kIac, telnet::kDo, telnet::kTerminalType};
  // Raw bytes held while undecided before the peer counts as no telnet client.
  static constexpr size_t kUndecidedLimit = 4096;

  explicit TelnetCodec(Start start);

  // Decodes bytes from the peer, appending the data among them to `data`.
  void Decode(std::span<const uint8_t> wire, std::vector<uint8_t>& data);
  // What one byte of data becomes on the wire: one or two bytes.
  struct Encoded {
    std::array<uint8_t, 2> bytes{};
    uint8_t size = 0;
    std::span<const uint8_t> View() const { return {bytes.data(), size}; }
  };
  Encoded Encode(uint8_t byte) const;
  void Encode(std::span<const uint8_t> data, std::vector<uint8_t>& wire) const;

  // Negotiation bytes waiting to go to the peer; TakeAnswers() hands them over.
  bool HasAnswers() const { return !answers_.empty(); }
  std::vector<uint8_t> TakeAnswers();

  // Undecided: puts the question among the answers, once; nothing when the
  // peer has shown what it is already.
  void Ask();
  // Undecided: the peer did not answer, so it is no telnet client: the layer
  // is off for good and the bytes held so far are data, appended to `data`.
  void NoAnswer(std::vector<uint8_t>& data);

  // The protocol is in force (from the start, or since the peer sent a command).
  bool On() const { return on_; }
  // The peer is no telnet client: bytes pass unchanged both ways.
  bool Off() const { return !on_ && decided_; }
  bool Undecided() const { return !decided_; }
  // Ask() sent the question (before the peer showed what it is).
  bool Asked() const { return asked_; }
  PeerTerminal Peer() const { return peer_; }

 private:
  enum class State : uint8_t { kData, kCommand, kOption, kSubOption, kSub, kSubCommand };
  enum class Q : uint8_t { kNo, kYes, kWantYes };

  void TurnOn();
  void DecodeByte(uint8_t byte, std::vector<uint8_t>& data);
  // Before the peer has shown what it is: plain bytes pass at once; from the
  // first byte that telnet and a plain line read differently (IAC, NUL or
  // LF after CR) the raw bytes wait in undecided_ for the decision.
  void UndecidedByte(uint8_t byte, std::vector<uint8_t>& data);
  // Decides; the bytes that waited are decoded the way decided.
  void Decide(bool on, std::vector<uint8_t>& data);
  // One handler per state of the decoder.
  void DataByte(uint8_t byte, std::vector<uint8_t>& data);
  void CommandByte(uint8_t byte, std::vector<uint8_t>& data);
  void OptionByte(uint8_t byte);
  void SubOptionByte(uint8_t byte);
  void SubByte(uint8_t byte);
  void SubCommandByte(uint8_t byte);
  void Command(uint8_t byte);
  void Negotiate(uint8_t verb, uint8_t option);
  void Subnegotiation();
  void Ask(uint8_t verb, uint8_t option);
  void Send(std::initializer_list<uint8_t> bytes);

  bool on_ = false;
  bool decided_ = false;
  bool asked_ = false;
  std::vector<uint8_t> undecided_;
  bool undecided_iac_ = false;  // undecided_ ends in an IAC not yet paired
  bool undecided_after_cr_ = false;  // a CR came just before undecided_
  State state_ = State::kData;
  bool after_cr_ = false;
  uint8_t verb_ = 0;
  uint8_t sub_option_ = 0;
  std::vector<uint8_t> sub_;
  std::array<Q, 256> ours_{};
  std::array<Q, 256> theirs_{};
  std::vector<uint8_t> answers_;
  PeerTerminal peer_;
};

}  // namespace ky
