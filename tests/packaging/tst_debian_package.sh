#!/bin/bash
# Builds the Debian package from the build tree and checks its contents, its
# dependencies and lintian's verdict.
set -euo pipefail
build=$1
source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$build/package"
bash "$source/scripts/package.sh" "$build" >/dev/null
deb=$(ls "$build"/package/promilog_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/promilog ./usr/bin/promilog-cli ./usr/bin/ostrel-sim \
         ./usr/share/applications/org.promilog.Promilog.desktop ./usr/share/promilog/report.fr3 \
         ./usr/share/doc/promilog/guide.html ./usr/share/doc/promilog/copyright \
         ./usr/share/man/man1/promilog-cli.1.gz; do
  grep -q " $f\$" <<<"$contents" || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libxlsxwriter libmdb3 libqt6sql6-sqlite; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
lintian --tag-display-limit 0 "$deb" >"$build/package/lintian.txt" 2>&1 || true
if grep -q '^E:' "$build/package/lintian.txt"; then
  cat "$build/package/lintian.txt" >&2
  fail "lintian reports errors"
fi
echo "debian package ok: $deb"
