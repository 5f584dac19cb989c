#!/usr/bin/env bash
# Lists what is built; later demos run the deliverables themselves.
set -euo pipefail
echo "Vorn components built in $VORN_BUILD:"
for f in $(find "$VORN_BUILD" -maxdepth 4 -type f -executable \( -name 'pupild' -o -name 'Doorvey' -o -name 'Flashnook' -o -name 'courierq' -o -name 'BTZephrel' -o -name '*.so' \) | sort); do
  echo "  $(basename "$f")"
done
