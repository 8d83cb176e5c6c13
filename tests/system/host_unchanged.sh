#!/usr/bin/env bash
# Runs the unit in its sandbox, reboots it and releases it, then checks that this machine saw none of
# it: the kernel setting the unit turns off, the boot, the resolver file and the sandbox's stand-in
# call log.
set -euo pipefail
repo=$1; build=$2
before_ts=$(cat /proc/sys/net/ipv4/tcp_timestamps)
before_boot=$(cat /proc/sys/kernel/random/boot_id)
before_resolv=$(cat /etc/resolv.conf 2>/dev/null || true)
calls=$("$repo/platform/sandbox" --build "$build" -- bash -c '
  "$PTZ_BUILD_DIR/platform/ptylink" /dev/ttyAMA2 & a=$!
  "$PTZ_BUILD_DIR/platform/ptylink" /dev/ttyAMA1 & b=$!
  for _ in $(seq 200); do [ -e /dev/ttyAMA2 ] && [ -e /dev/ttyAMA1 ] && break; sleep 0.01; done
  "$PTZ_BUILD_DIR/app/ptz_keyboard" >/dev/null 2>&1 & u=$!
  for _ in $(seq 500); do grep -q "controller running" /mnt/mtd/oem/log/app.log 2>/dev/null && break; sleep 0.02; done
  kill -USR1 $u
  for _ in $(seq 500); do grep -q "^reboot" /tmp/standin-calls.log && break; sleep 0.02; done
  kill -INT $u; wait $u; kill $a $b
  cat /tmp/standin-calls.log')
echo "$calls"
grep -q '^sysctl -w net.ipv4.tcp_timestamps=0$' <<<"$calls" || { echo "sysctl stand-in not called"; exit 1; }
grep -q '^reboot$' <<<"$calls" || { echo "reboot stand-in not called"; exit 1; }
[ "$(cat /proc/sys/net/ipv4/tcp_timestamps)" = "$before_ts" ] || { echo "host tcp_timestamps changed"; exit 1; }
[ "$(cat /proc/sys/kernel/random/boot_id)" = "$before_boot" ] || { echo "host rebooted?"; exit 1; }
[ "$(cat /etc/resolv.conf 2>/dev/null || true)" = "$before_resolv" ] || { echo "host resolv.conf changed"; exit 1; }
[ ! -e /mnt/mtd ] || [ -z "$(ls -A /mnt/mtd 2>/dev/null)" ] || { echo "host /mnt/mtd touched"; exit 1; }
echo "host unchanged"
