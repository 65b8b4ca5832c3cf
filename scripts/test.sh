#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once optimised,
# once under AddressSanitizer and UndefinedBehaviorSanitizer; checks the
# Debian package of the optimised build.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing_packages

configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$JOBS"
check_package "$(build_package build/release)"

configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVEILPIX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$ROOT/scripts/lsan.supp" \
  ctest --test-dir "$ROOT/build/sanitize" --output-on-failure -j "$JOBS"
