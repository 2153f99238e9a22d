#pragma once
// In-memory twins of the disk files of a Zmodem session, and a wire that
// joins a sender and a receiver with a fake tick count.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zmodem/engine.h"

namespace ky::zmodem::testing {

struct MemoryFile {
  std::string name;
  std::vector<uint8_t> bytes;
  bool missing = false;
  std::optional<uint32_t> announced_size = std::nullopt;  // a size other than the true one
};

class MemorySource final : public FileSource {
 public:
  explicit MemorySource(std::vector<MemoryFile> files) : files_(std::move(files)) {}
  Next OpenNext(FileInfo& info, uint32_t& status) override {
    if (next_ >= files_.size()) return Next::kNone;
    current_ = &files_[next_++];
    info = FileInfo{current_->name, current_->announced_size.value_or(static_cast<uint32_t>(current_->bytes.size())),
                    true, 0};
    if (current_->missing) {
      status = kStatusFileDoesNotExist;
      return Next::kFailed;
    }
    return Next::kOpened;
  }
  long Read(uint32_t offset, std::span<uint8_t> out, uint32_t&) override {
    reads.push_back(offset);
    if (offset >= current_->bytes.size()) return 0;
    const size_t n = std::min(out.size(), current_->bytes.size() - offset);
    std::copy_n(current_->bytes.begin() + offset, n, out.begin());
    return static_cast<long>(n);
  }
  std::vector<uint32_t> reads;

 private:
  std::vector<MemoryFile> files_;
  size_t next_ = 0;
  MemoryFile* current_ = nullptr;
};

// Keeps what was committed apart from what is being written, like the disk
// store's temporary file.
class MemoryStore final : public FileStore {
 public:
  uint32_t Open(const FileInfo& offered) override {
    offered_names.push_back(offered.name);
    if (refuse != 0) return refuse;
    writing_ = std::vector<uint8_t>{};
    return 0;
  }
  uint32_t Write(std::span<const uint8_t> bytes) override {
    if (fail_write_after && writing_->size() + bytes.size() > *fail_write_after) return kStatusDiskFull;
    writing_->insert(writing_->end(), bytes.begin(), bytes.end());
    return 0;
  }
  uint32_t Commit() override {
    stored = std::move(*writing_);
    writing_.reset();
    ++commits;
    return 0;
  }
  void Discard() override {
    writing_.reset();
    ++discards;
  }
  bool writing() const { return writing_.has_value(); }

  std::optional<std::vector<uint8_t>> stored;
  std::vector<std::string> offered_names;
  int commits = 0;
  int discards = 0;
  uint32_t refuse = 0;
  std::optional<size_t> fail_write_after;

 private:
  std::optional<std::vector<uint8_t>> writing_;
};

// Moves bytes between two engines: `per_tick` bytes each way per tick (a
// line rate), through an optional `damage` hook that may change or drop them.
class Wire {
 public:
  using Damage = std::function<void(std::vector<uint8_t>& bytes, bool forward)>;
  Wire(Engine& a, Engine& b, size_t per_tick, Damage damage = {})
      : a_(a), b_(b), per_tick_(per_tick), damage_(std::move(damage)) {}

  // Runs until both have finished or `limit` ticks passed; the ticks used.
  uint32_t Run(uint32_t limit = 200000) {
    a_.Start(now_);
    b_.Start(now_);
    const uint32_t start = now_;
    while (!(a_.Finished() && b_.Finished() && a_.Output().empty() && b_.Output().empty()) &&
           now_ - start < limit) {
      ++now_;
      Move(a_, b_, true);
      Move(b_, a_, false);
      a_.Tick(now_);
      b_.Tick(now_);
    }
    return now_ - start;
  }
  uint32_t now() const { return now_; }

 private:
  void Move(Engine& from, Engine& to, bool forward) {
    // Produce, send, and let the producer refill, within this tick's budget.
    size_t budget = per_tick_;
    while (budget > 0) {
      from.Tick(now_);
      const auto out = from.Output();
      if (out.empty()) break;
      const size_t n = std::min(budget, out.size());
      std::vector<uint8_t> chunk(out.begin(), out.begin() + static_cast<long>(n));
      from.Consumed(n);
      budget -= n;
      if (damage_) damage_(chunk, forward);
      to.Receive(chunk, now_);
    }
  }

  Engine& a_;
  Engine& b_;
  size_t per_tick_;
  Damage damage_;
  uint32_t now_ = 1000;
};

}  // namespace ky::zmodem::testing
