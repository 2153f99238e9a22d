#pragma once
// SIGHUP and SIGTERM mean the caller is gone: they are caught as a flag that
// every line reads as carrier loss, so the door ends through its own
// carrier-loss road instead of dying in the middle of a file write. SIGPIPE
// is ignored: a closed peer shows up as EPIPE on the next write.
namespace ky {

// Installs the handlers (the program's main does, before it opens a
// line); calling it again changes nothing.
void CatchHangupSignals();
// True once SIGHUP or SIGTERM has arrived.
bool HangupSignalled();
// A descriptor that reads as ready from the moment SIGHUP or SIGTERM has
// arrived, or -1 before CatchHangupSignals: a long wait polls it, so a
// signal that came just before the wait began still ends it at once.
int HangupWaitDescriptor();

}  // namespace ky
