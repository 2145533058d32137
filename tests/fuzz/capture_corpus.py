#!/usr/bin/env python3
"""Captures real snmpd responses as seeds for fuzz_responses.

Starts snmpd on loopback, puts a recording UDP relay in front of it, runs Net-SNMP's own
tools through the relay and writes every response as a seed file: v1/v2c answers with the
prefix byte 0, SNMPv3 answers with 1 and a protocol byte, and the PDUs of v2c answers with 2
(so they are re-wrapped into authentic SNMPv3 messages by the target)."""
import os, select, shutil, socket, subprocess, sys, tempfile, threading, time

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
os.makedirs(out, exist_ok=True)
work = tempfile.mkdtemp()
os.mkdir(os.path.join(work, "persist"))
agent_port = 16399
with open(os.path.join(work, "snmpd.conf"), "w") as conf:
    conf.write(f"agentAddress udp:127.0.0.1:{agent_port}\nrocommunity public 127.0.0.1\n"
               "rwcommunity private 127.0.0.1\nsysName seed\n"
               "createUser md5des MD5 authpass123 DES privpass123\nrwuser md5des priv\n"
               "createUser sha256aes SHA-256 authpass123 AES privpass123\nrwuser sha256aes priv\n"
               "createUser sha1 SHA authpass123\nrwuser sha1 auth\n")
env = dict(os.environ, SNMP_PERSISTENT_DIR=os.path.join(work, "persist"), MIBS="")
agent = subprocess.Popen(["/usr/sbin/snmpd", "-f", "-C", "-c", os.path.join(work, "snmpd.conf"), "-Lf",
                          os.path.join(work, "log")], env=env)
time.sleep(1)

relay = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
relay.bind(("127.0.0.1", 0))
upstream = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
upstream.connect(("127.0.0.1", agent_port))
responses = []
stop = False

def run_relay():
    client = None
    while not stop:
        ready, _, _ = select.select([relay, upstream], [], [], 0.1)
        for s in ready:
            if s is relay:
                data, client = relay.recvfrom(65536)
                upstream.send(data)
            else:
                data = upstream.recv(65536)
                responses.append(data)
                relay.sendto(data, client)

thread = threading.Thread(target=run_relay)
thread.start()
target = f"127.0.0.1:{relay.getsockname()[1]}"
commands = [
    ["snmpget", "-v1", "-c", "public", target, "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.3.0"],
    ["snmpget", "-v2c", "-c", "public", target, "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.99.0"],
    ["snmpbulkget", "-v2c", "-c", "public", "-Cr10", target, "1.3.6.1.2.1.2.2.1"],
    ["snmpgetnext", "-v1", "-c", "public", target, "1.3.6.1.6.3.99"],
    ["snmpset", "-v2c", "-c", "public", target, "1.3.6.1.2.1.31.1.1.1.18.1", "s", "x"],
    ["snmpget", "-v2c", "-c", "public", target, "1.3.6.1.2.1.4.20.1.1.127.0.0.1", "1.3.6.1.2.1.31.1.1.1.6.1"],
    ["snmpget", "-v3", "-l", "authPriv", "-u", "md5des", "-a", "MD5", "-A", "authpass123", "-x", "DES",
     "-X", "privpass123", target, "1.3.6.1.2.1.1.5.0"],
    ["snmpget", "-v3", "-l", "authPriv", "-u", "sha256aes", "-a", "SHA-256", "-A", "authpass123", "-x", "AES",
     "-X", "privpass123", target, "1.3.6.1.2.1.1.5.0"],
    ["snmpget", "-v3", "-l", "authNoPriv", "-u", "sha1", "-a", "SHA", "-A", "wrongpass123", target,
     "1.3.6.1.2.1.1.5.0"],
    ["snmpget", "-v3", "-l", "authNoPriv", "-u", "nobody", "-a", "SHA", "-A", "authpass123", target,
     "1.3.6.1.2.1.1.5.0"],
]
for command in commands:
    subprocess.run(command + ["-r", "0", "-t", "1"], env=env, capture_output=True)
stop = True
thread.join()
agent.terminate()
agent.wait()
shutil.rmtree(work)

count = 0
for data in responses:
    if data[2:5] == b"\x02\x01\x03":          # SNMPv3 message
        seeds = [b"\x01\x02" + data, b"\x01\x01" + data]
    else:
        seeds = [b"\x00" + data]
        pdu_start = data.find(b"\xa2")
        if pdu_start > 0:
            seeds.append(b"\x02\x02" + data[pdu_start:])
            seeds.append(b"\x02\x01" + data[pdu_start:])
    for seed in seeds:
        with open(os.path.join(out, f"seed-{count:03d}.bin"), "wb") as f:
            f.write(seed)
        count += 1
print(f"{count} seeds in {out}")
