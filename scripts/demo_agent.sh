#!/usr/bin/env bash
# Starts the demo agent (Net-SNMP snmpd on 127.0.0.1) with a little traffic on the loopback
# interface, and writes a Tarnwell settings file that points at it. Meant to be sourced:
#   source scripts/demo_agent.sh; start_demo_agent PORT WORKDIR   ...   stop_demo_agent
# Counters are refreshed every second so that rates move smoothly.

start_demo_agent() {
  local port=$1 work=$2
  mkdir -p "$work/persist" "$work/config"
  sed "s/@PORT@/$port/" resources/demo/snmpd.conf > "$work/snmpd.conf"
  SNMP_PERSISTENT_DIR="$work/persist" MIBS= /usr/sbin/snmpd -C -c "$work/snmpd.conf" -p "$work/snmpd.pid" \
    -Lf "$work/snmpd.log"
  for _ in $(seq 50); do
    MIBS= snmpget -v2c -c public -t 0.2 -r 0 "127.0.0.1:$port" 1.3.6.1.2.1.1.5.0 >/dev/null 2>&1 && break
    sleep 0.1
  done
  MIBS= snmpset -v2c -c demo-write -t 1 -r 0 "127.0.0.1:$port" \
    1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.2.2 i 1 >/dev/null 2>&1 || true
  # Some SNMP traffic of its own, so the loopback interface shows changing rates.
  ( exec >/dev/null 2>&1; while :; do
      MIBS= snmpbulkwalk -v2c -c public -Cr50 "127.0.0.1:$port" 1.3.6.1.2.1.2 || true; sleep 0.$((RANDOM % 5))
    done ) &
  echo $! > "$work/traffic.pid"
  cat > "$work/config/Tarnwell.ini" <<INI
[SNMP]
Host=127.0.0.1
Port=$port
Community=public
Version=1
Interval=0
INI
}

stop_demo_agent() {
  local work=$1
  kill "$(cat "$work/traffic.pid" 2>/dev/null)" 2>/dev/null || true
  kill "$(cat "$work/snmpd.pid" 2>/dev/null)" 2>/dev/null || true
}
