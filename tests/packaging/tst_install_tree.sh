#!/bin/bash
# Installs the build into a temporary prefix with a space in its name and
# checks what a desktop and an administrator find there.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/my prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.promilog.Promilog
for f in bin/promilog bin/promilog-cli bin/ostrel-sim \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/promilog/report.fr3 share/doc/promilog/guide.html share/doc/promilog/copyright \
         share/man/man1/promilog-cli.1.gz share/man/man1/ostrel-sim.1.gz; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/bin/prom.mdb" ] || fail "a database was installed beside the programs"
file "$prefix/share/icons/hicolor/48x48/apps/$id.png" | grep -q "48 x 48" || fail "48x48 icon has another size"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop file"
grep -q '^Name\[ru\]=Промилог$' "$prefix/share/applications/$id.desktop" || fail "no Russian name"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo"
zcat "$prefix/share/man/man1/promilog-cli.1.gz" | grep -q '^\.TH PROMILOG-CLI 1' || fail "man page"
grep -q '<h1>Промилог: руководство пользователя</h1>' "$prefix/share/doc/promilog/guide.html" || fail "guide"

# The installed command line keeps its database in the user's data folder and
# creates nothing unasked.
export XDG_DATA_HOME="$work/data home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
cli="$prefix/bin/promilog-cli"
if "$cli" list >"$work/out" 2>"$work/err"; then fail "list without a database succeeded"; fi
grep -q "prom.mdb" "$work/err" || fail "the missing database is not named: $(cat "$work/err")"
[ ! -e "$XDG_DATA_HOME" ] || fail "list created $XDG_DATA_HOME"
"$cli" create-db "$work/seed.mdb" >/dev/null
mkdir -p "$XDG_DATA_HOME/promilog"
cp "$work/seed.mdb" "$XDG_DATA_HOME/promilog/prom.mdb"
"$cli" list >"$work/out" || fail "list did not find the database in the data folder"
# The installed template is used when the operator has none of their own.
QT_QPA_PLATFORM=offscreen "$cli" print --pdf "$work/out.pdf" 2>"$work/err" || true
if grep -q "шаблон" "$work/err"; then fail "the installed template was not used: $(cat "$work/err")"; fi
# The operator's own template comes before the installed one.
mkdir -p "$XDG_CONFIG_HOME/promilog"
echo "not a template" >"$XDG_CONFIG_HOME/promilog/report.fr3"
if QT_QPA_PLATFORM=offscreen "$cli" print --pdf "$work/out.pdf" 2>"$work/err"; then fail "a broken own template printed"; fi
grep -q "$XDG_CONFIG_HOME/promilog/report.fr3" "$work/err" || fail "the own template was not read: $(cat "$work/err")"
echo "install tree ok"
