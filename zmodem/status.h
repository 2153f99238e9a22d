#pragma once
// Status codes of a transfer and their texts, as the transfer status window
// shows them. 0 is success; file-system codes follow the DOS error numbers.
#include <cstdint>
#include <string>

namespace ky::zmodem {

inline constexpr uint32_t kStatusOk = 0;
inline constexpr uint32_t kStatusPathNotFound = 3;
inline constexpr uint32_t kStatusTooManyOpenFiles = 4;
inline constexpr uint32_t kStatusAccessDenied = 5;
inline constexpr uint32_t kStatusOutOfMemory = 8;
inline constexpr uint32_t kStatusDiskFull = 101;
inline constexpr uint32_t kStatusFileNotOpen = 103;
inline constexpr uint32_t kStatusDeviceWriteError = 160;
inline constexpr uint32_t kStatusDeviceReadError = 161;
inline constexpr uint32_t kStatusTimedOut = 2923;
inline constexpr uint32_t kStatusCancelRequested = 9902;
inline constexpr uint32_t kStatusHandshakeInProgress = 9909;
inline constexpr uint32_t kStatusFileRejected = 9919;
inline constexpr uint32_t kStatusTooManyErrors = 9920;
inline constexpr uint32_t kStatusSkipFile = 9930;
inline constexpr uint32_t kStatusBadFilePosition = 9931;
inline constexpr uint32_t kStatusFileDoesNotExist = 9932;
inline constexpr uint32_t kStatusNoHandshake = 9934;
inline constexpr uint32_t kStatusNoFiles = 9935;
inline constexpr uint32_t kStatusTooLarge = 9936;  // more than the receiver takes
inline constexpr uint32_t kStatusNoCarrier = 9943;

// The text for a code, looked up with the code modulo 10000: "Ok" for 0,
// "Unknown error code N" for a code without a text.
std::string StatusText(uint32_t code);

}  // namespace ky::zmodem
