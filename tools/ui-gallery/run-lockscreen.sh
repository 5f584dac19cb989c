#!/usr/bin/env bash
# Shows the toy lock plug-in in lockscreenhost and snaps it:
#   run-lockscreen.sh LOCKSCREENHOST SNAPSHOT_DIR ROOT
set -euo pipefail
host="$1" snapshots="$2" root="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$root/run/lockscreen" "$snapshots"
chmod 700 "$root/run" "$root/run/lockscreen"
file="$root/run/lockscreen/ToyLockScreen.plist"
cat > "$file" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ActivationContext</key><dict>
<key>lockedByLabel</key><string>Locked by Ms Smith</string>
<key>passcode</key><string>1234</string>
<key>pupildPID</key><integer>1</integer>
</dict></dict></plist>
PLIST
chmod 600 "$file"
QT_QPA_PLATFORM=offscreen "$host" --root "$root" --snapshot "$snapshots/lockscreen" --script "$here/lockscreen.script"
# Without a four-digit passcode: the lock symbol and the label.
cat > "$file" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ActivationContext</key><dict>
<key>lockedByLabel</key><string>Locked by Ms Smith</string>
</dict></dict></plist>
PLIST
chmod 600 "$file"
printf 'expect Locked by Ms Smith\nsnap lock-symbol\nquit\n' > "$root/symbol.script"
QT_QPA_PLATFORM=offscreen "$host" --root "$root" --snapshot "$snapshots/lockscreen-symbol" --script "$root/symbol.script"
rm -f "$file"
