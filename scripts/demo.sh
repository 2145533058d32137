#!/usr/bin/env bash
# Installs what is needed, builds Tarnwell, starts a local demo agent with some traffic and
# opens the window measuring it. Closing the window stops the agent.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tarnwell tarnwell-cli

source scripts/demo_agent.sh
port=${TARNWELL_DEMO_PORT:-16161}
work=$(mktemp -d)
trap 'stop_demo_agent "$work"; rm -rf "$work"' EXIT
start_demo_agent "$port" "$work"
echo "Demo-Agent auf 127.0.0.1:$port (Community public)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY nicht gesetzt): zeige die Messung auf der Konsole." >&2
  build/default/cli/tarnwell-cli --host 127.0.0.1 --port "$port" watch --interval 1 --count 5
  exit 0
fi
# The demo keeps its settings in its own folder, so the user's own settings stay untouched.
XDG_CONFIG_HOME="$work/config" build/default/tarnwell --autostart
