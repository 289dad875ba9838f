#!/bin/bash
# Makes the Debian package of a finished build: build/package/promilog_<version>_<arch>.deb.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ -f "$build/CPackConfig.cmake" ] || { echo "no configured build in $build (run scripts/build.sh)" >&2; exit 1; }
(cd "$build" && cpack -G DEB --config CPackConfig.cmake)
