#!/bin/bash
# Builds the libFuzzer targets with clang (ASan+UBSan) into build-fuzz/ and
# runs each, seeded from the project's own files. Any finding fails the run;
# its input is kept in build-fuzz/findings/.
# Usage: fuzz/run.sh [seconds] [target...]
# Each target tries a fixed number of inputs (its share below, or FUZZ_RUNS),
# mutated from a fixed seed (FUZZ_SEED, 1 by default) with Qt's hashes not
# randomised, so a run repeats the same inputs on every machine and a clean
# run here is a clean run in CI; the seconds (60 by default) only cap a slow
# machine. To explore: FUZZ_RUNS=-1 FUZZ_SEED=7 fuzz/run.sh 1800 fuzz_template
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_instrument fuzz_jet_translator fuzz_template fuzz_access_reader fuzz_exchange_import)
fi
seed=${FUZZ_SEED:-1}
# About a minute each on an idle two-core machine.
runs_of() {
  case "$1" in
    fuzz_instrument) echo 2000000 ;;
    fuzz_jet_translator) echo 500000 ;;
    fuzz_template) echo 100000 ;;
    *) echo 5000 ;;
  esac
}
export QT_HASH_SEED=0
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROMILOG_FUZZ=ON \
  -DPROMILOG_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" promilog-access-reader

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_instrument,fuzz_jet_translator,fuzz_template,fuzz_access_reader,fuzz_exchange_import}
cp fuzz/seeds/instrument/* "$seeds/fuzz_instrument/"
cp fuzz/seeds/jet_translator/* "$seeds/fuzz_jet_translator/"
cp platform/report/*.fr3 "$seeds/fuzz_template/"
if [ -f ../shared/fixtures/DateTestDatabase.mdb ]; then
  cp ../shared/fixtures/DateTestDatabase.mdb "$seeds/fuzz_access_reader/"
fi
sqlite3 "$seeds/fuzz_exchange_import/exchange.mdb" \
  "CREATE TABLE TestsExport (Counter INTEGER, DeviceID TEXT, SerialNo INTEGER, DateTime TEXT,
                             AlcoholContent TEXT, ResultCode INTEGER, TestMode TEXT);
   INSERT INTO TestsExport VALUES (1, '123-A391', 1, '2016-05-12 10:00:00', '0.412', 1, 'Авто');"

findings="$build/findings"
rm -rf "$findings" "$build/corpus"
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  runs=${FUZZ_RUNS:-$(runs_of "$target")}
  echo "== $target: $runs inputs, at most ${seconds} s"
  extra=()
  if [ "$target" = fuzz_access_reader ]; then
    # libmdb can loop or grow without bound on a damaged catalogue; the import
    # stops that with the reader process's limits, so here only memory errors
    # count as findings and the rest is sat out in a child process.
    extra=(-fork=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  # libmdb prints warnings for every damaged page; they are noise here.
  ran=0
  "$build/bin/$target" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -close_fd_mask=2 \
    "${extra[@]}" -artifact_prefix="$findings/$target-" -print_final_stats=1 "$corpus" "$seeds/$target" \
    > "$build/$target.log" 2>&1 || ran=$?
  # In fork mode the exit code also tells of the growth sat out, so only a
  # kept crash input counts there.
  if [ "$target" = fuzz_access_reader ]; then
    ran=0
    compgen -G "$findings/$target-crash-*" >/dev/null && ran=1
  fi
  if [ "$ran" != 0 ]; then
    status=1
    echo "!! $target: finding, see $build/$target.log and $findings/"
    # The report itself, so that a run whose folder is gone still tells what broke.
    grep -v -E "^#[0-9]+|^\"" "$build/$target.log" | tail -n 80
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$target.log" || true
done
exit $status
