#!/usr/bin/env bash
# Zmodem benchmarks: kyzm side by side with lrzsz (sz, rz) in the same run,
# over the line simulator bench/line_sim.py.
#   clean: unpaced line through the simulator's relay, CLEAN_SIZE (64M) random
#      data, RUNS (5) rounds, each round one run of every pair in turn:
#      every run's throughput, the median and its ratio to sz->rz, the
#      median of each round's ratio, and the CPU time of sender and
#      receiver (the goal: kyzm->rz and sz->kyzm at 1.0 or more); with
#      three or more processors allowed, sender, receiver and relay each
#      get one of their own (PIN=0: left to the scheduler);
#   pipe: the same with sender and receiver joined by two plain pipes,
#      nothing between them (the simulator's --direct), pinned alike: each
#      writes straight into the other's input, as on a pseudo-terminal or a
#      socket, so what the receiver's wakeups cost the sender shows;
#   rate: 115200 bps, RATE_SIZE (1M) random data: efficiency against the
#      ceiling that escaping and 1024-byte subpackets set;
#   noise: 115200 bps with bit errors (1e-5, 1e-4) over SEEDS (1 2 3 4 5),
#      NOISE_SIZE (256K): median efficiency, and every run checked: a transfer
#      reported successful must have delivered an intact file; beside it the
#      ideal: the escaping ceiling times the chance a subpacket arrives whole,
#      and the goal for kyzm's sender (85% at 1e-5, 55% at 1e-4).
# Usage: bench/zmodem_bench.sh [clean|pipe|rate|noise]...   (default: all four)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LINE_SIM=$here/bench/line_sim.py
KYZM=${KYZM:-$here/build/bin/kyzm}
CLEAN_SIZE=${CLEAN_SIZE:-64M}
RATE_SIZE=${RATE_SIZE:-1M}
NOISE_SIZE=${NOISE_SIZE:-256K}
SEEDS=${SEEDS:-1 2 3 4 5}
RUNS=${RUNS:-5}
[ -x "$KYZM" ] || { echo "kyzm not built: $KYZM" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A SEND=([sz]="sz -q {file}" [kyzm]="$KYZM send {file}")
declare -A RECV=([rz]="rz -q -y" [kyzm]="$KYZM recv {name}")
# On a clean line each side of a transfer keeps a processor busy: one each
# for sender, receiver and relay, so that the scheduler's moves between
# them do not decide the figures.
declare -A PINNED_SEND PINNED_RECV
relay_pin=()
run_prefix=()  # what the simulator runs under: the relay's processor on a clean line
cpus=($(python3 -c "import os; print(*sorted(os.sched_getaffinity(0)))"))
for side in "${!SEND[@]}"; do PINNED_SEND[$side]=${SEND[$side]}; done
for side in "${!RECV[@]}"; do PINNED_RECV[$side]=${RECV[$side]}; done
if [ "${PIN:-1}" != 0 ] && [ "${#cpus[@]}" -ge 3 ]; then
  for side in "${!SEND[@]}"; do PINNED_SEND[$side]="taskset -c ${cpus[0]} ${SEND[$side]}"; done
  for side in "${!RECV[@]}"; do PINNED_RECV[$side]="taskset -c ${cpus[1]} ${RECV[$side]}"; done
  relay_pin=(taskset -c "${cpus[2]}")
fi
pairs=("sz rz" "kyzm rz" "sz kyzm" "kyzm kyzm")

run() {  # label json args...
  local label=$1 json=$2; shift 2
  "${run_prefix[@]}" python3 "$LINE_SIM" --quiet --json "$json" --label "$label" --workdir "$work/$label" "$@" \
    >/dev/null 2>&1 || true
}

summary() {  # json [rounds]: with "rounds", every run and the ratios round by round
  python3 - "$@" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1])]
rounds = len(sys.argv) > 2
by = {}
for r in runs:
    by.setdefault(r["label"], []).append(r)
base = None
for label, rs in by.items():
    thr = statistics.median(r["throughput_Bps"] for r in rs)
    eff = [r["efficiency"] for r in rs if r["efficiency"] is not None]
    ok = sum(r["sha256_ok"] for r in rs)
    lies = sum(1 for r in rs if r["recv_rc"] == 0 and r["send_rc"] == 0 and not r["sha256_ok"])
    if base is None:
        base, base_runs = thr, rs
    line = "  %-22s %9.2f MB/s  ratio %.2f  intact %d/%d" % (label, thr / 1e6, thr / base, ok, len(rs))
    if eff:
        line += "  eff median %.1f%% (min %.1f%%, max %.1f%%)" % (100 * statistics.median(eff), 100 * min(eff), 100 * max(eff))
    line += "  damaged-but-reported-ok %d" % lies
    print(line)
    if not rounds:
        continue
    # A round's runs share the machine's load of their moment.
    paired = [r["throughput_Bps"] / b["throughput_Bps"] for r, b in zip(rs, base_runs)]
    cpu = lambda key: statistics.median(r[key] for r in rs if r.get(key) is not None)
    print("  %22s runs %s MB/s; round by round ratio median %.2f (%.2f-%.2f); CPU median sender %.3f s, receiver %.3f s"
          % ("", " ".join("%.1f" % (r["throughput_Bps"] / 1e6) for r in rs), statistics.median(paired),
             min(paired), max(paired), cpu("cpu_send_s"), cpu("cpu_recv_s")))
PY
}

make_file() {  # path size (256K, 1M, 4096)
  PYTHONPATH="$here/bench" python3 -c "import os, sys; from line_model import parse_size
open(sys.argv[1], 'wb').write(os.urandom(parse_size(sys.argv[2])))" "$1" "$2"
}

clean() {
  echo "== clean unlimited line through the relay, $CLEAN_SIZE, $RUNS rounds (ratio against sz->rz)"
  local json=$work/clean.json file=$work/clean.bin
  local -a run_prefix=("${relay_pin[@]}")
  make_file "$file" "$CLEAN_SIZE"
  for round in $(seq "$RUNS"); do
    for p in "${pairs[@]}"; do
      set -- $p
      run "$1-to-$2" "$json" --send "${PINNED_SEND[$1]}" --recv "${PINNED_RECV[$2]}" --file "$file"
    done
  done
  summary "$json" rounds
}

pipe() {
  echo "== sender and receiver on two plain pipes, $CLEAN_SIZE, $RUNS rounds (ratio against sz->rz)"
  local json=$work/pipe.json file=$work/pipe.bin
  make_file "$file" "$CLEAN_SIZE"
  for round in $(seq "$RUNS"); do
    for p in "${pairs[@]}"; do
      set -- $p
      run "$1-to-$2" "$json" --direct --send "${PINNED_SEND[$1]}" --recv "${PINNED_RECV[$2]}" --file "$file"
    done
  done
  summary "$json" rounds
}

rate() {
  echo "== 115200 bps, $RATE_SIZE random data (one run each, side by side)"
  local file=$work/rate.bin json=$work/rate.json
  make_file "$file" "$RATE_SIZE"
  for p in "${pairs[@]}"; do
    set -- $p
    run "$1-to-$2" "$json" --send "${SEND[$1]}" --recv "${RECV[$2]}" --file "$file" --bps 115200 &
  done
  wait
  summary "$json"
  ceiling "$file"
}

# The ceiling that escaping and subpacket framing set on FILE's data, and
# with a bit error rate BER the ideal: that ceiling times the chance that a
# subpacket crosses the line whole (no retransmission costs counted), for
# 1024-byte subpackets and for the best subpacket length.
ceiling() {  # file [ber]
  python3 - "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
ber = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
escaped = {0x18, 0x10, 0x90, 0x11, 0x91, 0x13, 0x93}
extra, last = 0, 0
for b in data:
    if b in escaped or (b in (0x0D, 0x8D) and (last & 0x7F) == 0x40):
        extra += 1
    last = b
grow = 1 + extra / len(data)
framing = 2 + 4 * (1 + 7 / 256)  # ZDLE, frame end, CRC-32 (itself escaped now and then)
def ideal(length):
    wire = length * grow + framing
    return length / wire * (1 - ber) ** (8 * wire)
if ber == 0:
    print("  ceiling set by escaping and 1024-byte subpackets: %.1f%%" % (100 * ideal(1024)))
else:
    best = max(range(32, 1025, 32), key=ideal)
    print("  ideal (ceiling x chance a subpacket arrives whole): %.1f%% with 1024-byte subpackets, %.1f%% with %d-byte ones"
          % (100 * ideal(1024), 100 * ideal(best), best))
PY
}

declare -A goal=([1e-5]="85%" [1e-4]="55%")

noise() {
  make_file "$work/noise.bin" "$NOISE_SIZE"
  for ber in 1e-5 1e-4; do
    echo "== 115200 bps, bit error rate $ber both ways, $NOISE_SIZE, seeds $SEEDS"
    local json=$work/noise-$ber.json
    for p in "${pairs[@]}"; do
      set -- $p
      (for seed in $SEEDS; do
         run "$1-to-$2" "$json.$1-$2" --send "${SEND[$1]}" --recv "${RECV[$2]}" --file "$NOISE_SIZE" \
           --bps 115200 --ber "$ber" --seed "$seed" --timeout 900
       done) &
    done
    wait
    for p in "${pairs[@]}"; do set -- $p; cat "$json.$1-$2" >> "$json"; done
    summary "$json"
    ceiling "$work/noise.bin" "$ber"
    echo "  goal for kyzm-to-rz and kyzm-to-kyzm: efficiency median ${goal[$ber]} or more"
  done
}

[ $# -eq 0 ] && set -- clean pipe rate noise
for part in "$@"; do "$part"; done
