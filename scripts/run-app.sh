#!/usr/bin/env bash
# Sets up, builds and starts the application. Without further settings it works on the
# bases directory "Bases/" beside the executable, created on the first start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${VELORA_BUILD_DIR:-build}/src/velora" "$@"
