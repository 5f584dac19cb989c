#!/usr/bin/env bash
# BTZephrel pairs a simulated accessory: the service manager's launch event
# starts it, the simulated accessory and Bluetooth stack play their parts, an
# automatic responder approves the pairing alert, and the daemon exits when
# idle. Then the stored pairing is printed.
set -euo pipefail
bin="$VORN_BUILD/pairing-daemon/BTZephrel"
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

echo "== BTZephrel: launch event for an attached accessory that offers Bluetooth pairing"
status=0
VORN_LOG_LEVEL=info "$bin" --root "$VORN_ROOT" --simulate "$scenario" \
  --launch-event com.quorvin.qap.BTPairingLaunch 2>&1 | sed -e 's/^[^]]*] //' || status=$?
echo "== BTZephrel exited with status $status"
echo "== stored pairing:"
"$bin" --root "$VORN_ROOT" --print-paired 2>/dev/null
