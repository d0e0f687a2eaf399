#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick when all are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config python3
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libglu1-mesa-dev
  libtbb-dev libocct-foundation-dev libocct-modeling-data-dev
  libocct-modeling-algorithms-dev libocct-data-exchange-dev libocct-visualization-dev
  occt-draw libocct-draw-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libcgal-dev libosd-dev
  xvfb xauth libgl1-mesa-dri imagemagick xclip xdotool x11-utils fonts-wqy-microhei qt6-translations-l10n
  clang-14 libclang-rt-14-dev lld
  python3-ezdxf gdal-bin
  qt6-pdf-dev python3-reportlab ghostscript assimp-utils qt6-image-formats-plugins
  fonts-liberation2 fonts-noto-cjk
  # API keys live in the Secret Service; the tests run a private keyring.
  libsecret-1-dev gnome-keyring dbus libsecret-tools
  # Test-only: the reference ray tracer the path tracer's hits are checked against.
  libembree-dev
  # The renderer's walkthrough window and the check of whose window it is.
  libx11-dev libxcb-res0-dev
  # The renderer's scene importer reads the scene's JSON with it.
  libsimdjson-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi
# The MCP clients that the MCP tests drive, at the versions of their lock file.
clients="$(cd "$(dirname "$0")/.." && pwd)/tests/mcp"
if [ ! -f "$clients/node_modules/.package-lock.json" ] \
   || [ "$clients/package-lock.json" -nt "$clients/node_modules/.package-lock.json" ]; then
  (cd "$clients" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The glTF validator the GLB tests check their models with, at the version of
# tests/tools/package-lock.json.
tools="$(cd "$(dirname "$0")/.." && pwd)/tests/tools"
if [ ! -f "$tools/node_modules/.package-lock.json" ] \
   || [ "$tools/package-lock.json" -nt "$tools/node_modules/.package-lock.json" ]; then
  (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
fi
