#!/usr/bin/env bash
# Installs the Debian packages Samefold needs to build, run and test.
# Quick when everything is there; uses sudo when not run as root.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

packages=(
  g++ cmake ninja-build pkg-config ccache
  libwxgtk3.2-dev libwxsqlite3-3.2-dev libsqlite3-dev libssl-dev libmount-dev libblkid-dev liburing-dev libglib2.0-dev libgtest-dev
  shared-mime-info hicolor-icon-theme adwaita-icon-theme librsvg2-common xdg-utils fonts-dejavu-core
  xvfb xauth xdotool imagemagick x11-apps x11-utils
)
# Other scripts ask for more packages of their own through this variable.
read -r -a extra <<<"${SAMEFOLD_EXTRA_PACKAGES:-}"
install_missing "${packages[@]}" "${extra[@]}"
