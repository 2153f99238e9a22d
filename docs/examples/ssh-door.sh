#!/bin/sh
# /srv/kyran/ssh-door.sh: the Kyran Stars door for one SSH login, as sshd's
# ForceCommand or the account's login shell. Each account is its own player:
# its full name (or, without one, its login name) goes into a DOOR.SYS of a
# node folder made for this login, and the door runs on the login's terminal.
node=$(mktemp -d "${TMPDIR:-/tmp}/kyran-ssh.XXXXXX") || exit 1
trap 'rm -rf "$node"' EXIT
user=${USER:-$(id -un)}
name=$(getent passwd "$user" | cut -d: -f5 | cut -d, -f1)
[ -n "$name" ] || name=$user
i=1
while [ $i -le 21 ]; do
  case $i in 1) echo "COM1:" ;; 10) echo "$name" ;; 19) echo 60 ;; 21) echo 24 ;; *) echo 0 ;; esac
  i=$((i + 1))
done >"$node/DOOR.SYS"
cd /srv/kyran || exit 1
umask 002  # the players' accounts share the game's files through its group
/usr/local/bin/kydoor /F "/D$node"
