#!/usr/bin/env bash
# Installs the Debian packages Samefold needs to build, run and test.
# Quick when everything is there; uses sudo when not run as root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  libwxgtk3.2-dev libwxsqlite3-3.2-dev libsqlite3-dev libssl-dev libmount-dev libblkid-dev liburing-dev libgtest-dev
  shared-mime-info hicolor-icon-theme adwaita-icon-theme librsvg2-common xdg-utils fonts-dejavu-core
  xvfb xauth xdotool imagemagick x11-apps
)
# Other scripts ask for more packages of their own through this variable.
read -r -a extra <<<"${SAMEFOLD_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Please run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt_install() {
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
# The package lists may be missing or old on a fresh machine, and the dpkg
# lock can be busy for a moment at boot: refresh and retry once.
if ! apt_install; then
  sleep 3
  "${sudo[@]}" apt-get update
  apt_install
fi
