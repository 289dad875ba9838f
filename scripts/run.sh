#!/bin/bash
# Installs the dependencies, builds, and starts Promilog beside a simulated
# instrument so the "Загрузить" button has something to download from.
# Promilog is a desktop program: run this inside a desktop session, or under
# xvfb-run for a virtual screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Promilog needs a desktop session (no DISPLAY is set); try: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
sim_pid=""
if [ -x build/bin/ostrel-sim ]; then
  # 300 tests of instrument 12345-A391; its port heads the load window's list,
  # so it is preselected until another port has been used.
  sim_out=$(mktemp)
  build/bin/ostrel-sim --generate 300 --seed 1 >"$sim_out" &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$sim_out"' EXIT
  for _ in $(seq 50); do
    grep -q '^PORT ' "$sim_out" && break
    sleep 0.1
  done
  echo "Simulated instrument on $(sed -n 's/^PORT //p' "$sim_out")"
fi
build/bin/promilog
