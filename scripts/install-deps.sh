#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build clang-format clang libclang-rt-14-dev
  qtbase5-dev qtdeclarative5-dev qtquickcontrols2-5-dev qtdeclarative5-dev-tools
  qml-module-qtquick2 qml-module-qtquick-controls qml-module-qtquick-controls2
  qml-module-qtquick-dialogs qml-module-qtquick-layouts qml-module-qtquick-window2
  qml-module-qtqml-models2 qml-module-qtgraphicaleffects qml-module-qttest
  qml-module-qt-labs-platform qml-module-qtquick-templates2
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libhidapi-dev libusb-1.0-0-dev libmbedtls-dev libsecp256k1-dev libcrypto++-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev python3-bitcoinlib
  xvfb xauth x11-apps x11-utils imagemagick
  fonts-liberation2 fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
