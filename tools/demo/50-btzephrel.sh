#!/usr/bin/env bash
# BTZephrel pairs a simulated accessory: the simulated accessory service runs
# in its own process and is reached over KIP (trusted through its entitlement);
# it announces the accessory with the pairing launch event, which starts the
# pairing; the simulated Bluetooth stack plays its part, an automatic responder
# approves the pairing alert, and the daemon exits when idle. Then the stored
# pairing is printed.
set -euo pipefail
bin="$VORN_BUILD/pairing-daemon/BTZephrel"
sim="$VORN_BUILD/tools/qap-accessory-sim/qap-accessory-sim"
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

# The accessory service's executable holds the service entitlement.
mkdir -p "$VORN_ROOT/system/entitlements"
cat > "$VORN_ROOT/system/entitlements/qap-accessory-sim.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>$(readlink -f "$sim")</key>
<dict><key>com.quorvin.qap.accessory-service</key><true/></dict></dict></plist>
PLIST

echo "== accessory service: an accessory that offers Bluetooth pairing is attached"
coproc SIM { exec "$sim" --root "$VORN_ROOT" --scenario "$scenario" 2>/dev/null; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r -t 10 line <&"${SIM[0]}" && echo "$line"

echo "== BTZephrel: started by the accessory service's launch event"
status=0
VORN_LOG_LEVEL=info "$bin" --root "$VORN_ROOT" --simulate "$scenario" \
  --accessory-service com.quorvin.qap.accessoryd 2>&1 | sed -e 's/^[^]]*] //' || status=$?
echo "== BTZephrel exited with status $status"
echo "== stored pairing:"
"$bin" --root "$VORN_ROOT" --print-paired 2>/dev/null
