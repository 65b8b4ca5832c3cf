#!/usr/bin/env bash
# Installs what is missing, builds the release, makes the Debian package
# and installs it with apt (its dependencies come along). With --no-install
# it only builds and checks the package.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing_packages
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
deb="$(build_package build/release)"
check_package "$deb"
if [ "${1:-}" != "--no-install" ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
  echo "Installed: /usr/bin/veilpix, /usr/bin/veilpix-cli (man veilpix, man veilpix-cli)"
fi
