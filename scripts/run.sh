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
  build/bin/ostrel-sim --generate 300 --seed 1 >/dev/null &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
fi
build/bin/promilog
