#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop application.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing_packages
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
exec "$ROOT/build/release/src/app/veilpix"
