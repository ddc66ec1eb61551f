#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; skips what is there.
set -euo pipefail
pkgs=(g++ cmake ninja-build make pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
      libbluetooth-dev libsdbus-c++-dev
      gstreamer1.0-plugins-good
      xvfb xauth xdotool fonts-dejavu-core
      clang-format clang-tidy shellcheck
      dbus-daemon dbus-bin python3-dbusmock)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
