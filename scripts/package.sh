#!/usr/bin/env bash
# Builds the Debian package velora_<version>_<arch>.deb into the build directory: installs
# what is missing and builds (scripts/setup.sh), then packs what the build made.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# dpkg-shlibdeps (dpkg-dev) computes the package's library dependencies.
if ! command -v dpkg-shlibdeps >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends dpkg-dev
fi
cd "${VELORA_BUILD_DIR:-build}"
cpack -G DEB
ls -1 "$PWD"/velora_*.deb
