#!/usr/bin/env bash
# Starts the application on a demo chain (50,000 models, 20 shops, 300,000 stock rows,
# 200,000 serial numbers, a year of deliveries and sales), generated on the first run into
# build/Demo/. The demo keeps its own settings (build/demo-config), so the user's own bases
# directory is left alone. Extra arguments go to the generator (e.g. --scale 0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=$(cd "${VELORA_BUILD_DIR:-build}" && pwd)
DEMO="$BUILD_DIR/Demo"
if [ ! -f "$DEMO/velora.db" ]; then
  "$BUILD_DIR/tools/velora-demo" "$DEMO" "$@"
fi
export XDG_CONFIG_HOME="$BUILD_DIR/demo-config"
mkdir -p "$XDG_CONFIG_HOME/Orvani"
conf="$XDG_CONFIG_HOME/Orvani/Velora.conf"
if ! grep -q '^BasePath=' "$conf" 2>/dev/null; then
  printf '[General]\nBasePath=%s/\n' "$DEMO" >> "$conf"
fi
exec "$BUILD_DIR/src/velora"
