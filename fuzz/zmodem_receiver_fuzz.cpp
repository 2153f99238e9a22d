// Any bytes from the line (or a script of well-formed frames) into the
// Zmodem receiver with the real disk store: no crash, and nothing is ever
// written but the one target path (its temporary file beside it is gone
// again afterwards). The scratch folder in /tmp that holds the target is
// removed when the run ends.
#include <dirent.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zmodem/disk_files.h"
#include "zmodem/receiver.h"

namespace {

// The scratch folder of this run, made at the first input.
std::string& ScratchRoot() {
  static std::string root;
  return root;
}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchRoot(), ignored);
}

// Made once and removed at the end of the run (libFuzzer ends a timed run
// with exit(), so the handler runs; a crash leaves it for the post-mortem).
std::string MakeScratch() {
  char pattern[] = "/tmp/kyzmfuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) abort();
  ScratchRoot() = dir;
  std::atexit(RemoveScratch);
  return dir;
}

// Entries of the scratch directory, which holds only the "in" folder with
// the target; anything else means a write outside the target path.
void CheckOnlyTarget(const std::string& root) {
  for (const std::string& dir : {root, root + "/in"}) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) abort();
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (dir == root && name == "in") continue;
      if (dir == root + "/in" && name == "TARGET.TRN") continue;
      std::fprintf(stderr, "unexpected file %s/%s\n", dir.c_str(), name.c_str());
      abort();
    }
    closedir(d);
  }
}

// Odd first byte: the rest is a script of well-formed frames (valid CRCs),
// so that the fuzzer reaches file offers, data, ends of file and commands.
// Each step: a type byte, four position bytes, a length byte, that many
// data bytes; bit 5 of the type byte adds a data subpacket, bits 6-7 pick
// the header form and frame end. Bit 2 of the first byte escapes everything
// (DEL and 255 as ZRUB0 and ZRUB1, hex headers ending CR 0x8A).
std::vector<uint8_t> Script(const uint8_t* data, size_t size) {
  ky::zmodem::FrameWriter writer;
  writer.SetEscaping((data[0] & 4) ? ky::zmodem::Escaping::kAll : ky::zmodem::Escaping::kUsual);
  std::vector<uint8_t> out;
  size_t at = 1;
  while (at + 6 <= size) {
    const uint8_t op = data[at];
    const ky::zmodem::Header header{static_cast<uint8_t>(op % 20),
                                    {data[at + 1], data[at + 2], data[at + 3], data[at + 4]}};
    const size_t length = std::min<size_t>(data[at + 5], size - at - 6);
    const bool crc32 = op & 0x40;
    if (op & 0x80) {
      writer.AppendBinaryHeader(out, header, crc32);
    } else {
      writer.AppendHexHeader(out, header);
    }
    if (op & 0x20) {
      static constexpr uint8_t kEnds[] = {ky::zmodem::kZcrce, ky::zmodem::kZcrcg, ky::zmodem::kZcrcq,
                                          ky::zmodem::kZcrcw};
      writer.AppendSubpacket(out, std::span<const uint8_t>(data + at + 6, length), kEnds[(op >> 3) & 3],
                             crc32 && (op & 0x80));
    } else {
      out.insert(out.end(), data + at + 6, data + at + 6 + length);
    }
    at += 6 + length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = MakeScratch();
  static const bool made = [] { return mkdir((root + "/in").c_str(), 0700) == 0; }();
  if (!made) abort();
  unlink((root + "/in/TARGET.TRN").c_str());
  // Bit 1 of the first byte: the receiver of a door with
  // KYDOOR_ZMODEM_ESCAPE=on.
  ky::zmodem::Settings settings;
  settings.escape_all = size > 0 && (data[0] & 2);
  std::vector<uint8_t> scripted;
  if (size > 0 && (data[0] & 1)) {
    scripted = Script(data, size);
    data = scripted.data();
    size = scripted.size();
  }
  {
    ky::zmodem::DiskFileStore store(root + "/in/TARGET.TRN");
    ky::zmodem::Receiver receiver(settings, store);
    uint32_t now = 0;
    receiver.Start(now);
    // The first byte of each chunk also moves the clock, so timeouts happen too.
    size_t at = 0;
    while (at < size && !receiver.Finished()) {
      const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % 97);
      now += data[at] % 50;
      receiver.Tick(now);
      receiver.Receive(std::span<const uint8_t>(data + at, chunk), now);
      receiver.Consumed(receiver.Output().size());
      at += chunk;
    }
    receiver.LineLost(now);
  }
  CheckOnlyTarget(root);
  return 0;
}
