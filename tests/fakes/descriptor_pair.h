#pragma once
// Both ends of a pipe or of a socket pair, each held by a Descriptor, so a
// test that stops early leaves no descriptor open behind it.
#include <sys/socket.h>
#include <unistd.h>

#include "platform/files/descriptor.h"

namespace ky::testing {

struct DescriptorPair {
  Descriptor first;   // a pipe's reading end
  Descriptor second;  // a pipe's writing end
};

// Empty ends when the system refuses.
inline DescriptorPair MakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return {};
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

inline DescriptorPair MakeSocketPair() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

}  // namespace ky::testing
