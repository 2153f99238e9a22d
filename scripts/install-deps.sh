#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing,
# then the npm packages the end-to-end tests use as peers.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev   # compilers; clang for the sanitizer and fuzz builds
  libgtest-dev libgmock-dev libbenchmark-dev    # tests and benchmarks
  libncurses-dev zlib1g-dev                     # the sysop's screen; the 32-bit CRC
  lrzsz tmux socat python3 strace               # peers of the end-to-end tests; counting system calls
  zssh inetutils-telnet                         # ztelnet, a telnet client with Zmodem, as a caller's program
  systemd                                       # systemd-socket-activate: the guide's socket units, tested
  openssh-server openssh-client                 # the guide's SSH service, tested on a loopback port
  man-db groff-base                             # checking the manual pages
  dosbox nasm                                   # the guide's DOS wrapper under NITEJOB, on DOS programs assembled in the test
  xvfb xauth xdotool                            # an X server of the tests' own: DOSBox's window, a caller's xterm
  xterm x11-apps fonts-dejavu-core              # a caller's light-themed xterm, xwd and its font
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm, for the npm Zmodem libraries as peers, may come from elsewhere.
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/install-npm-peers.sh"
