#!/usr/bin/env bash
# A private print scheduler for bench_print_queue.
#
#   print_queue_cups.sh start     prints the folder of a new scheduler
#   print_queue_cups.sh stop DIR  stops it and removes everything it made
#
# start runs a CUPS scheduler of its own (its own configuration, spool and
# socket, DIR/cups.sock; the system's scheduler, if any, is not touched)
# with two queues: "pdf", a cups-pdf queue writing into DIR/pdf, and "ipp",
# a driverless (IPP Everywhere) printer simulated by ippeveprinter (Letter,
# PWG raster). The simulated printer takes no time of its own once it has
# the job (its print command is true): without a command it sleeps a random
# 5 to 15 seconds per job. DIR/env holds the lines NAME=VALUE the benchmark
# needs. Needs root; exit 77 with the reason when something is missing.
set -euo pipefail
skip() { echo "SKIP: $*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

stop() {
  local dir=$1 pid
  [ -f "$dir/env" ] || [ -d "$dir/etc" ] || fail "$dir is not a scheduler's folder"
  for pid in "$dir"/*.pid; do
    [ -e "$pid" ] || continue
    kill "$(cat "$pid")" 2>/dev/null || true
  done
  # The scheduler stops its filters and backends as it goes.
  for _ in $(seq 100); do
    local alive=0
    for pid in "$dir"/*.pid; do
      [ -e "$pid" ] && kill -0 "$(cat "$pid")" 2>/dev/null && alive=1
    done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for pid in "$dir"/*.pid; do
    [ -e "$pid" ] && kill -KILL "$(cat "$pid")" 2>/dev/null || true
  done
  if [ -f "$dir/pdfconf" ]; then rm -f "$(cat "$dir/pdfconf")"; fi
  # The bus and the DNS-SD daemon, when this scheduler started them.
  if [ -f "$dir/avahi.started" ]; then avahi-daemon -k 2>/dev/null || true; fi
  if [ -f "$dir/dbus.started" ]; then
    kill "$(cat "$dir/dbus.started")" 2>/dev/null || true
    rm -f /run/dbus/system_bus_socket /run/dbus/pid
  fi
  rm -rf "$dir"
}

if [ "${1:-}" = stop ]; then
  stop "$2"
  exit 0
fi
[ "${1:-}" = start ] || fail "usage: print_queue_cups.sh start | stop DIR"

[ "$(id -u)" -eq 0 ] || skip "needs root to run a print scheduler with the cups-pdf backend"
export PATH="$PATH:/usr/sbin"
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for need in "$cupsd" /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf "$ppd" /usr/lib/cups/backend/ipp; do
  [ -e "$need" ] || skip "$need is missing (packages cups, cups-client, printer-driver-cups-pdf)"
done
for need in ippeveprinter ipptool lp lpstat gs avahi-daemon dbus-daemon dbus-send; do
  command -v "$need" >/dev/null || skip "$need is missing (packages cups-ipp-utils, cups-client, ghostscript, avahi-daemon, dbus)"
done

# World-traversable: filters run as lp, and cups-pdf writes as nobody.
dir=$(mktemp -d "${TMPDIR:-/tmp}/quennet-bench-cups.XXXXXX")
chmod 755 "$dir"
started=0
trap '[ "$started" -eq 1 ] || stop "$dir"' EXIT
mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/pdf" "$dir/ipp"
chmod 1777 "$dir/pdf" "$dir/spool/tmp"
chmod 710 "$dir/spool"
chgrp lp "$dir/spool"
cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root lpadmin
EOF
cat >"$dir/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
"$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || fail "the scheduler did not start: $(cat "$dir/log/error_log" 2>/dev/null)"

# cups-pdf reads its settings from the system's folder only, by queue name.
pdfq="quennet_bench_pdf_$$"
conf="/etc/cups/cups-pdf-$pdfq.conf"
echo "$conf" >"$dir/pdfconf"
cat >"$conf" <<EOF
Out $dir/pdf
AnonDirName $dir/pdf
Grp lpadmin
EOF
lpadmin -p "$pdfq" -E -v "cups-pdf:/$pdfq" -P "$ppd" 2>/dev/null

# ippeveprinter wants a system bus and the DNS-SD daemon; a machine image
# can keep the socket of a bus that no longer runs.
if ! dbus-send --system --dest=org.freedesktop.DBus --type=method_call / \
    org.freedesktop.DBus.GetId 2>/dev/null; then
  mkdir -p /run/dbus
  rm -f /run/dbus/system_bus_socket /run/dbus/pid
  dbus-daemon --system --fork --print-pid >"$dir/dbus.started"
fi
if ! dbus-send --system --dest=org.freedesktop.Avahi --type=method_call --print-reply / \
    org.freedesktop.Avahi.Server.GetVersionString >/dev/null 2>&1; then
  rm -f /run/avahi-daemon/pid
  avahi-daemon -D
  touch "$dir/avahi.started"
fi

ippq="quennet_bench_ipp_$$"
port=$((20000 + $$ % 20000))
uri="ipp://localhost:$port/ipp/print"
ippeveprinter -p "$port" -f image/pwg-raster -c /bin/true -d "$dir/ipp" "$ippq" >"$dir/log/ippeveprinter" 2>&1 &
echo $! >"$dir/ippeveprinter.pid"
for _ in $(seq 100); do
  ipptool -q "$uri" get-printer-attributes.test 2>/dev/null && break
  sleep 0.1
done
ipptool -q "$uri" get-printer-attributes.test || fail "ippeveprinter did not start: $(cat "$dir/log/ippeveprinter")"
lpadmin -p "$ippq" -E -v "$uri" -m everywhere

cat >"$dir/env" <<EOF
CUPS_SERVER=$dir/cups.sock
PDF_QUEUE=$pdfq
PDF_OUT=$dir/pdf
IPP_QUEUE=$ippq
EOF
started=1
echo "$dir"
