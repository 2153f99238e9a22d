/*
 * Maps a transfer status code to its text. The code is reduced modulo 10000 and looked up by
 * binary search in a table of rows sorted by code. A code with no row gets a generic message that
 * carries the code as passed in.
 */
#include "zmodem/status.h"

#include <algorithm>
#include <iterator>

namespace ky::zmodem {
namespace {

// One table row. A 16-bit code is enough because lookup keys are always below 10000, and the text
// points to a string literal that lives for the whole program.
struct StatusRow {
  uint16_t code;
  const char* text;
};

// Sorted by code.
constexpr StatusRow kStatusRows[] = {
    {0, "Ok"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Insufficient memory"},
    {15, "Invalid drive"},
    {18, "No more files"},
    {100, "Attempt to read beyond end of file"},
    {101, "Disk is full"},
    {102, "File not Assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid format for packed window"},
    {150, "Disk is write-protected"},
    {151, "Unknown disk unit"},
    {152, "Drive is not ready"},
    {153, "Unknown command"},
    {154, "Data error"},
    {155, "Bad request structure length"},
    {156, "Seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer is out of paper"},
    {160, "Device write error"},
    {161, "Device read error"},
    {162, "General failure"},
    {2900, "Cannot open port, no slots available"},
    {2901, "UART receiver overrun"},
    {2902, "UART receiver parity error"},
    {2903, "UART receiver framing error"},
    {2910, "Int14 transmit failed"},
    {2911, "Int14 receive failed"},
    {2920, "Block shorter than requested"},
    {2921, "No room for new char in buffer"},
    {2922, "No characters to get"},
    {2923, "Timed out waiting for data"},
    {2924, "String shorter than requested"},
    {2925, "String longer than 255"},
    {2926, "User aborted while waiting"},
    {2930, "No room in table to add new entry"},
    {2931, "Modem - no command registered"},
    {2940, "Failed to open or write to the event file"},
    {2941, "Failed to open or write to the trace file"},
    {8900, "Out-of-range port number"},
    {8901, "General out-of-range error"},
    {8902, "Port not open"},
    {8903, "Bad baud rate for this device"},
    {8904, "General programming error"},
    {8905, "No device layer installed"},
    {8906, "No UART at this address"},
    {8907, "Bad parity option for this device"},
    {8909, "No end of list marker found in file list"},
    {8910, "Operation only allowed on buffered ports"},
    {8911, "Function not supported by device-layer"},
    {9900, "Xmodem init failed"},
    {9901, "Xmodem init was canceled on request"},
    {9902, "Cancel requested"},
    {9903, "Duplicate block received"},
    {9904, "Wrong block number received"},
    {9905, "Directory not found in protocol transmit"},
    {9906, "No matching files in protocol transmit"},
    {9907, "Long packet received during protocol"},
    {9908, "End of transmitted file"},
    {9909, "Protocol handshake in progress"},
    {9910, "Incoming file was renamed"},
    {9911, "Incomming file already exists"},
    {9912, "Header has bad file size"},
    {9913, "Header has bad date/time"},
    {9914, "Unexpected char during protocol"},
    {9915, "Incorrect CRC or checksum received"},
    {9916, "No search mask specified for transmit"},
    {9917, "No filename specified for receive"},
    {9918, "ASCII receive - Press <ESC> to end"},
    {9919, "Received file rejected"},
    {9920, "Too many errors received during protocol"},
    {9925, "Zmodem - got CrcE DataSubpacket"},
    {9926, "Zmodem - got CrcW DataSubpacket"},
    {9927, "Zmodem - got CrcQ DataSubpacket"},
    {9928, "Zmodem - got CrcG DataSubpacket"},
    {9929, "Zmodem - got garbage from remote"},
    {9930, "Zmodem - skip file"},
    {9931, "Zmodem - bad file position"},
    {9932, "Zmodem - specified file does not exist"},
    {9933, "Zmodem - not allowed to overwrite file"},
    {9934, "Zmodem - never got proper handshake"},
    {9935, "Zmodem - no files to receive"},
    {9936, "Zmodem - file larger than allowed"},
    {9940, "Unexpected data in modem result"},
    {9941, "Modem response - CONNECT"},
    {9942, "Modem response - RING"},
    {9943, "Modem response - NO CARRIER"},
    {9944, "Modem response - NO DIALTONE"},
    {9945, "Modem response - BUSY"},
    {9947, "Modem response - NO ANSWER"},
    {9948, "Modem response - RINGING"},
    {9949, "Modem response - VOICE"},
    {9950, "Modem returned error (or other misc errors)"},
    {9960, "Unknown compression method"},
    {9961, "Cannot extract, file is encrypted"},
    {9962, "Bad CRC, file is probably corrupted"},
    {9963, "Unable to create output file"},
    {9964, "Bad archive file format"},
    {9965, "Not an LZH file"},
    {9966, "Not a ZIP file"},
};

}  // namespace

std::string StatusText(uint32_t code) {
  // Codes that differ by a multiple of 10000 share a text: 12923 and 2923 both give key 2923, and
  // 10000 gives key 0, which reads as Ok.
  const uint32_t key = code % 10000;
  // lower_bound returns the first row whose code is not below the key, which holds only while the
  // table stays in ascending order; a row placed out of order can keep the search from reaching
  // codes after it.
  const auto* row = std::lower_bound(std::begin(kStatusRows), std::end(kStatusRows), key,
                                     [](const StatusRow& r, uint32_t k) { return r.code < k; });
  // The landing row counts only when its code equals the key exactly: for 9921 the search stops at
  // 9925, which does not match. Past the last row the end iterator is checked before it is
  // dereferenced, and the literal is copied into the returned string.
  if (row != std::end(kStatusRows) && row->code == key) return row->text;
  // The fallback shows the original code rather than the reduced key, so 12345 yields Unknown
  // error code 12345 and not 2345.
  return "Unknown error code " + std::to_string(code);
}

}  // namespace ky::zmodem
