#!/usr/bin/env bash
# Checks the desktop files, builds the Debian package from the default build, lets apt confirm
# that its dependencies can be met, installs it into a scratch root, checks the exporter's
# systemd unit and files there, and starts both programs from there: tarnwell-cli --help, and
# the window on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

desktop-file-validate resources/desktop/tarnwell.desktop
appstreamcli validate --no-net resources/desktop/org.tarnwell.tarnwell.metainfo.xml >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd build/default && cpack -B "$work/package" >/dev/null)
deb=$(echo "$work"/package/tarnwell_*.deb)
apt-get install --simulate -qq "$deb" >/dev/null
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || { echo "no Qt dependency in $deb" >&2; exit 1; }

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/share/applications/tarnwell.desktop usr/share/icons/hicolor/scalable/apps/tarnwell.svg \
            usr/share/metainfo/org.tarnwell.tarnwell.metainfo.xml; do
  [ -f "$root/$file" ] || { echo "$file missing in $deb" >&2; exit 1; }
done
# The exporter's unit must start the packaged program, and its samples, rules and dashboard
# come along.
unit=$root/usr/lib/systemd/system/tarnwell-exporter.service
[ -f "$unit" ] || { echo "the exporter's systemd unit is missing in $deb" >&2; exit 1; }
for file in tarnwell-exporter.yml prometheus.yml tarnwell-alerts.yml tarnwell-alerts.test.yml tarnwell-dashboard.json; do
  [ -f "$root/usr/share/doc/Tarnwell/exporter/$file" ] || { echo "exporter/$file missing in $deb" >&2; exit 1; }
done
exporter=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[ -x "$root$exporter" ] || { echo "the unit starts $exporter, which $deb does not hold" >&2; exit 1; }
# systemd-analyze verify looks for the program on this machine: it checks a copy of the unit
# that starts the unpacked one. It needs no running systemd, but a machine without its tools,
# or where it cannot even verify a trivial unit, skips the check.
verify_unit() { systemd-analyze verify "$1" 2>&1 || echo "(status $?)"; }
printf '[Service]\nExecStart=/bin/true\n' >"$work/probe.service"
if command -v systemd-analyze >/dev/null && [ -z "$(verify_unit "$work/probe.service")" ]; then
  sed "s#^ExecStart=$exporter#ExecStart=$root$exporter#" "$unit" >"$work/tarnwell-exporter.service"
  findings=$(verify_unit "$work/tarnwell-exporter.service")
  [ -z "$findings" ] || { echo "systemd-analyze verify on the exporter's unit: $findings" >&2; exit 1; }
else
  echo "systemd-analyze cannot verify units here; the exporter's unit is not verified." >&2
fi
# tarnwell-cli knows no --help yet: it answers with its usage and status 2, as for any unknown
# option. Either way it must have run and printed the usage.
usage=$("$root/usr/bin/tarnwell-cli" --help 2>&1) || [ $? -eq 2 ]
grep -q "^Aufruf:" <<<"$usage" || { echo "tarnwell-cli printed no usage: $usage" >&2; exit 1; }
# The window runs until it is stopped; still running after a few seconds means it started.
status=0
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
  timeout 5 "$root/usr/bin/tarnwell" || status=$?
[ "$status" -eq 124 ] || { echo "tarnwell ended on its own with status $status" >&2; exit 1; }
echo "Package $(basename "$deb") built, installed into a scratch root and started."
