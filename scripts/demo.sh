#!/usr/bin/env bash
# Installs what is needed, builds Tarnwell, starts a local demo agent and shows its interfaces.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

port=${TARNWELL_DEMO_PORT:-16161}
work=$(mktemp -d)
trap 'kill "$(cat "$work/snmpd.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$work"' EXIT
sed "s/@PORT@/$port/" resources/demo/snmpd.conf > "$work/snmpd.conf"
SNMP_PERSISTENT_DIR="$work" MIBS= /usr/sbin/snmpd -C -c "$work/snmpd.conf" -p "$work/snmpd.pid" -Lf "$work/snmpd.log"

cli=build/default/cli/tarnwell-cli
for _ in $(seq 50); do
  "$cli" --host 127.0.0.1 --port "$port" --timeout 200 --retries 0 get 1.3.6.1.2.1.1.5.0 >/dev/null 2>&1 && break
  sleep 0.1
done
echo "Demo-Agent auf 127.0.0.1:$port (Community public)"
"$cli" --host 127.0.0.1 --port "$port" get 1.3.6.1.2.1.1.5.0 1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.3.0
"$cli" --host 127.0.0.1 --port "$port" walk 1.3.6.1.2.1.2.2.1
