#!/usr/bin/env bash
# Screenshots of the window in each skin, measuring the demo agent, under Xvfb on a 1024x768
# projector and a 1280x800 laptop screen. The pictures go to the folder given as the first
# argument (default /tmp/tarnwell-screenshots); they are for looking at, not for the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/tarnwell-screenshots}
mkdir -p "$out"

./scripts/install-deps.sh
for tool in xwd convert; do
  command -v "$tool" >/dev/null || { sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq x11-apps imagemagick >/dev/null; break; }
done
cmake --preset default >/dev/null
cmake --build --preset default --target tarnwell

source scripts/demo_agent.sh
work=$(mktemp -d)
display=:97
xvfb=
trap 'kill $xvfb 2>/dev/null || true; stop_demo_agent "$work"; rm -rf "$work"' EXIT
start_demo_agent "${TARNWELL_DEMO_PORT:-16162}" "$work"
sleep 1

for screen in 1024x768 1280x800; do
  Xvfb "$display" -screen 0 "${screen}x24" >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  for skin in Dunkel Dunkel-Blau Dunkel-Orange Hell; do
    printf '[Darstellung]\nSkin=%s\n' "$skin" >> "$work/config/Tarnwell.ini"
    DISPLAY=$display XDG_CONFIG_HOME="$work/config" build/default/tarnwell --autostart &
    app=$!
    sleep "${TARNWELL_SHOT_DELAY:-8}"
    DISPLAY=$display xwd -root -silent > "$work/shot.xwd"
    convert "xwd:$work/shot.xwd" "$out/tarnwell-$screen-$skin.png"
    kill $app; wait $app 2>/dev/null || true
    # The window saved its settings on closing; drop the skin line for the next round.
    sed -i '/^\[Darstellung\]/,$d' "$work/config/Tarnwell.ini"
  done
  kill $xvfb; wait $xvfb 2>/dev/null || true
done
echo "Screenshots in $out"
