# Shared by the class-session demos: beacons stay on loopback, every 0.2 s.
# write_loopback_beacon_settings PREFERENCES_FOLDER PORT
write_loopback_beacon_settings() {
  mkdir -p "$1"
  cat > "$1/com.quorvin.OrvelleKit.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>ClassSessionBeaconAddress</key><string>127.0.0.1</string>
  <key>ClassSessionBeaconPort</key><integer>$2</integer>
  <key>ClassSessionBeaconInterval</key><real>0.2</real>
</dict></plist>
PLIST
}
