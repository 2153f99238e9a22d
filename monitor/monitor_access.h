#pragma once
// Who may watch a node: the door's own user and root, and in group mode the
// members of the monitor folder's group. The peer is judged by the
// credentials the kernel gives for its end of the socket, not by its word.
#include <sys/types.h>

#include <vector>

namespace ky {

struct PeerCredentials {
  uid_t uid = 0;
  gid_t gid = 0;                // the peer's primary group
  std::vector<gid_t> groups;    // its supplementary groups
};

struct MonitorAccess {
  uid_t door_uid = 0;
  bool group_mode = false;
  gid_t group = 0;              // the sysops' group, in group mode
};

bool MayWatch(const PeerCredentials& peer, const MonitorAccess& access);

// The credentials of the process at the other end of a connected
// Unix-domain socket; false when the kernel does not say.
bool ReadPeerCredentials(int socket_fd, PeerCredentials& peer);

}  // namespace ky
