/*
 * Decides whether a socket peer may watch a node from the credentials the kernel reports: root or
 * the door's user always, and in group mode only members of the sysops' group, by primary or
 * supplementary gid.
 */
#include "monitor/monitor_access.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace ky {

bool MayWatch(const PeerCredentials& peer, const MonitorAccess& access) {
  if (peer.uid == 0 || peer.uid == access.door_uid) return true;
  if (!access.group_mode) return false;
  return peer.gid == access.group ||
         std::find(peer.groups.begin(), peer.groups.end(), access.group) != peer.groups.end();
}

bool ReadPeerCredentials(int socket_fd, PeerCredentials& peer) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // A length other than the structure's size is refused rather than read as partly filled
  // credentials.
  if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return false;
  }
  peer.uid = credentials.uid;
  peer.gid = credentials.gid;
  peer.groups.clear();
#ifdef SO_PEERGROUPS
  // Starts with room for 64 groups; an ERANGE answer grows the vector to the size the kernel
  // reports and the call is made again.
  std::vector<gid_t> groups(64);
  for (;;) {
    socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
      groups.resize(bytes / sizeof(gid_t));
      peer.groups = std::move(groups);
      break;
    }
    // ERANGE says how many bytes it needs; anything else: no supplementary groups known.
    if (errno != ERANGE || bytes <= groups.size() * sizeof(gid_t)) break;
    groups.resize(bytes / sizeof(gid_t));
  }
#endif
  return true;
}

}  // namespace ky
