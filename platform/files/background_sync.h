#pragma once
// A data sync of a file run in the background while its writer goes on
// writing, so that the writer's own sync at the end finds little left to
// do. On a disk whose cache the sync must flush, that final sync otherwise
// costs time in proportion to everything written since the last one.
//
// A failed background sync is kept and reported by Finish(): once the
// system has reported a write error to one sync of a descriptor it may not
// report it to the next, so the writer's final sync alone could miss it.
#include <aio.h>

namespace ky {

class BackgroundSync {
 public:
  BackgroundSync() = default;
  // Waits for a sync still running: it writes into this object.
  ~BackgroundSync() { static_cast<void>(Finish()); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Starts a data sync of `fd` unless one is still running: true when one
  // started now. `fd` stays open until Finish() has returned.
  bool Start(int fd);
  // True while the sync started last has not ended.
  bool Running();
  // Waits for a running sync: 0, or the errno of the first sync that failed
  // since the last Finish().
  int Finish();

 private:
  // The outcome of a sync that has ended, kept if it failed.
  void Collect();

  aiocb request_{};
  bool started_ = false;
  int failure_ = 0;
};

}  // namespace ky
