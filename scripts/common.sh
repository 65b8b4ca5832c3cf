# Shared by the README commands: package set-up and the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Debian packages the build, the tests and the oracles need.
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3
  zlib1g-dev libpng-dev libjpeg62-turbo-dev liblcms2-dev libsodium-dev libopenjp2-7-dev libjxr-dev
  imagemagick python3-pil libtiff-tools giflib-tools libjpeg-turbo-progs libimage-exiftool-perl netpbm
  liblcms2-utils icc-profiles-free libgs-common
  ghostscript poppler-utils libopenjp2-tools libjxr-tools
  libwebp-dev libheif-dev libjxl-dev webp libheif-examples libjxl-tools
  libraw-dev libraw-bin libgdcm-dev libgdcm-tools
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg libwmf-dev libwmf-bin
  qt6-base-dev fonts-liberation2
  dpkg-dev fakeroot file lintian appstream xvfb xauth
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@"
  cmake --build "$ROOT/$dir" -j "$JOBS"
}

# build_package DIR: the Debian package of the build in DIR; prints its path.
build_package() {
  local dir="$ROOT/$1"
  rm -f "$dir"/veilpix_*.deb
  (cd "$dir" && cpack -G DEB >&2)
  ls "$dir"/veilpix_*.deb
}

# check_package DEB: its control data and files, then lintian (errors fail).
check_package() {
  local deb="$1"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  lintian --fail-on error "$deb"
}
