#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing_packages
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release

if [ -x "$ROOT/build/release/src/app/veilpix" ]; then
  exec "$ROOT/build/release/src/app/veilpix"
fi
echo
echo "Built (the desktop application is not part of this tree yet):"
echo "  build/release/src/cli/veilpix-cli     command-line tool (veilpix-cli --help)"
echo "  build/release/tests/veilpix_tests     unit tests"
echo "  build/release/bench/veilpix_bench     benchmarks"
