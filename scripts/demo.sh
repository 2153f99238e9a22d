#!/usr/bin/env bash
# The demo: installs what is missing, builds the programs, sets up a demo
# board in demo/ (GAME1 to GAME5, a DOOR.SYS naming a local caller, stand-in
# game programs), starts the door on it in local mode for you to play (when
# run in a terminal) and then runs two nights of NITEJOB there, showing the
# console and the registry after each night.
# demo/ is scratch: it is made anew.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_PROGRAMS_ONLY=ON >/dev/null
cmake --build build-demo -j "$jobs"
bin=$PWD/build-demo/bin

rm -rf demo
mkdir -p demo/GAME{1,2,3,4,5}
cd demo

# Stand-ins for the outside game's programs: they only say what they got.
for name in cplayer.exe host.exe; do
  printf '#!/bin/sh\necho "    [%s started with:$(printf " <%%s>" "$@")]"\n' "$name" > "$name"
  chmod 755 "$name"
done

# A DOOR.SYS for a local caller (line 1 COM0:, line 10 the name, line 19
# minutes left, line 21 page length), for the door's local mode.
printf '%s\r\n' COM0: 19200 8 1 19200 Y Y Y Y "Demo Caller" "Local Node" 555-0100 555-0199 \
  "" 100 12 12/17/26 2700 45 GR 23 N 1,2,3,4,5 1 12/31/99 1 Y 0 0 0 9999 > DOOR.SYS

# Game 1 has nine players (empire 4 lets the computer play missed turns),
# game 2 three; games 3 to 5 are left for NITEJOB to create.
python3 - <<'PY'
def text(value):
    data = value.encode("cp437")[:30]
    return bytes([len(data)]) + data + b"\0" * (30 - len(data))

players = {
    1: ["Ann Example", "Bo Caller", "Cy Sysop", "Di Dialer", "Ed Modem", "Flo Baud",
        "Gus Zmodem", "Hal Node", "Ivy Ansi"],
    2: ["Jo Fossil", "Kim Uart", "Lu Carrier"],
}
for game, names in players.items():
    names = names + ["NO PLAYER YET"] * (11 - len(names))
    open("PUSER%d.DAT" % game, "wb").write(b"".join(text(n) for n in names))
    options = b""
    for m in range(1, 12):
        options += bytes([1 if (game, m) == (1, 4) else 0, 0, 0]) + text("NO ALIAS YET")
    open("BUSER%d.DAT" % game, "wb").write(options)
PY
for m in 1 2 3 5 6 7 8; do echo "orders" > GAME1/PLAYER$m.TRN; done

summary() {
  python3 - <<'PY'
def text(field):
    return field[1:1 + min(field[0], 30)].decode("cp437")

for game in (1, 2):
    names = open("PUSER%d.DAT" % game, "rb").read()
    options = open("BUSER%d.DAT" % game, "rb").read()
    print("  GAME%d  empire  name                  computer play  missed turns" % game)
    for m in range(11):
        entry = options[34 * m:34 * m + 34]
        print("         %6d  %-20s  %-13s  %d" % (m + 1, text(names[31 * m:31 * m + 31]),
                                               "on" if entry[0] else "off", entry[1]))
PY
}

night() {
  echo
  echo "=== Night $1: nitejob $2 $3 (in $(pwd))"
  "$bin/nitejob" "$2" "$3"
  printf '\033[0m'  # the user-file line leaves the terminal blue
  echo "=== Registry after night $1"
  summary
}

echo "Demo board in $(pwd): GAME1 to GAME5, DOOR.SYS for \"Demo Caller\","
echo "turn files in GAME1 for empires 1 2 3 5 6 7 8 (4 and 9 missing)."
echo
if [ -t 0 ] && [ -t 1 ]; then
  echo "=== The door in local mode on the sample drop file: kydoor /D"
  echo "You are \"Demo Caller\" at the board's console: press a key, then try L, J 2, N, A, X; Q leaves."
  echo "Press Enter to start the door."
  read -r _
  "$bin/kydoor" /D || echo "(kydoor ended with exit code $?)"
else
  echo "=== No terminal here: the door needs one in local mode. Run scripts/demo.sh in a terminal to play."
fi
# Nine players are enough to start (X = 9); one missed night is tolerated (Y = 1).
night 1 9 1
rm GAME1/PLAYER1.TRN
night 2 9 1
echo
echo "Empires 4 and 9 and the two free empires missed two nights in a row and are"
echo "now played by the computer; empire 1 (no turn on night 2) has one missed night."
echo "Files: $(ls | tr '\n' ' ')"
