#!/usr/bin/env bash
# BTZephrel pairs a simulated accessory across three processes over KIP: the
# simulated accessory service announces the accessory with the pairing launch
# event, which starts the daemon's work; the simulated Bluetooth stack plays
# its part inside the daemon; the system alert service's automatic responder
# approves the pairing alert; the daemon exits when idle. Both services are
# trusted through their entitlements. Then the stored pairing is printed.
set -euo pipefail
bin="$VORN_BUILD/pairing-daemon/BTZephrel"
sim="$VORN_BUILD/tools/qap-accessory-sim/qap-accessory-sim"
alerts="$VORN_BUILD/tools/system-alert-sim/system-alert-sim"
scenario="$VORN_ROOT/btzephrel-scenario.plist"
cat > "$scenario" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>BluetoothState</key><integer>5</integer>
  <key>Peripherals</key>
  <array>
    <dict>
      <key>Identifier</key><string>6F1C2B3A-1111-4222-8333-444455556666</string>
      <key>Name</key><string>Dock</string>
      <key>LocalName</key><string>0A0B0C</string>
      <key>PairingRequestType</key><integer>1</integer>
      <key>Passkey</key><integer>482915</integer>
    </dict>
  </array>
  <key>Accessories</key>
  <array>
    <dict>
      <key>ConnectionID</key><integer>17</integer>
      <key>AccessoryID</key><string>0102030A0B0C</string>
      <key>Manufacturer</key><string>Accessory Maker</string>
      <key>Model</key><string>A1</string>
    </dict>
  </array>
  <key>AlertResponse</key><string>approve</string>
</dict>
</plist>
PLIST

# Each service's executable holds its service entitlement.
mkdir -p "$VORN_ROOT/system/entitlements"
cat > "$VORN_ROOT/system/entitlements/simulated-services.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$(readlink -f "$sim")</key><dict><key>com.quorvin.qap.accessory-service</key><true/></dict>
<key>$(readlink -f "$alerts")</key><dict><key>com.quorvin.systemalert.service</key><true/></dict>
</dict></plist>
PLIST

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT
alert_log="$VORN_ROOT/system-alert-sim.log"
"$alerts" --root "$VORN_ROOT" --respond approve >"$alert_log" 2>/dev/null &
pids+=($!)
echo "== system alert service: answers every alert with its alternate button"
for _ in $(seq 100); do grep -q answering "$alert_log" 2>/dev/null && break; sleep 0.1; done

echo "== accessory service: an accessory that offers Bluetooth pairing is attached"
coproc SIM { exec "$sim" --root "$VORN_ROOT" --scenario "$scenario" 2>/dev/null; }
pids+=($SIM_PID)
read -r -t 10 line <&"${SIM[0]}" && echo "$line"

echo "== BTZephrel: started by the accessory service's launch event"
status=0
# Debug level shows the wizard's transitions ("ExchangeInitialState → TurnOnBluetooth");
# the dispatcher's own "state X, event Y -> state Z" lines say the same again.
VORN_LOG_LEVEL=debug "$bin" --root "$VORN_ROOT" --simulate "$scenario" \
  --accessory-service com.quorvin.qap.accessoryd --alert-service com.quorvin.systemalertd 2>&1 |
  sed -e '/] state [A-Za-z]*, event [A-Za-z]* -> state /d' -e 's/^[^]]*] //' || status=$?
echo "== BTZephrel exited with status $status"
echo "== the alert the user saw:"
for _ in $(seq 20); do grep -q '"header"' "$alert_log" && break; sleep 0.1; done
grep '"header"' "$alert_log" || echo "(none)"
echo "== stored pairing:"
"$bin" --root "$VORN_ROOT" --print-paired 2>/dev/null
