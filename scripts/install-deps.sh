#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarnwell need.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  clang libclang-rt-14-dev
  qt6-base-dev libssl-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  snmpd snmp
  xvfb xauth fonts-dejavu-core
  iproute2 procps libnss-wrapper systemd
  prometheus prometheus-snmp-exporter prometheus-cpp-dev libyaml-cpp-dev
  libsqlite3-dev sqlite3
  libgnutls28-dev libcrypt-dev libre2-dev libc-ares-dev zlib1g-dev curl openssl whois
  qt6-translations-l10n libqt6svg6 qt6-svg-dev dbus-daemon
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
