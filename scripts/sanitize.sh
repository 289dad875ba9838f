#!/bin/bash
# Builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ (the same tree the fuzz targets use) and runs the tests of the
# code that reads outside input: instrument replies, the database layer with
# its exchange files and Access reader, and the report templates. Any
# sanitizer report fails the test that raised it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
tests=(tst_decoding tst_frames
       tst_jettranslator tst_liststatement tst_database tst_listquery tst_scratchquery tst_teststore
       tst_access_reader tst_access_tests_export tst_exchange
       tst_templatereader tst_expressions tst_pagelayout tst_reportoutput)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROMILOG_FUZZ=ON \
  -DPROMILOG_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}" promilog-access-reader
# Leaks are not looked for: Qt keeps some of its allocations to the end.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -R "$pattern"
