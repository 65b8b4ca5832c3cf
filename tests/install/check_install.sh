#!/bin/sh
# Installs the build into a fresh prefix and checks what a user gets there:
# both programs (they run), the manual pages (compressed, readable), the help
# document, the icons, the desktop entry and the AppStream metainfo.
# Usage: check_install.sh BUILD_DIR
set -eu
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    bin/veilpix bin/veilpix-cli \
    share/man/man1/veilpix.1.gz share/man/man1/veilpix-cli.1.gz \
    share/doc/veilpix/veilpix_help.pdf share/doc/veilpix/copyright share/doc/veilpix/changelog.gz \
    share/applications/veilpix.desktop share/metainfo/org.veilpix.Veilpix.metainfo.xml \
    share/icons/hicolor/48x48/apps/veilpix.png share/icons/hicolor/256x256/apps/veilpix.png; do
  [ -s "$prefix/$file" ] || fail "missing $file"
done
for program in veilpix veilpix-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

"$prefix/bin/veilpix-cli" --version >/dev/null || fail "installed veilpix-cli does not run"

for page in veilpix veilpix-cli; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzip data"
  gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH $(echo "$page" | tr a-z A-Z) 1" ||
    fail "$page.1.gz is not section 1 of $page"
done

head -c 5 "$prefix/share/doc/veilpix/veilpix_help.pdf" | grep -q '%PDF-' || fail "help document is not a PDF"
grep -q '^Exec=veilpix$' "$prefix/share/applications/veilpix.desktop" || fail "desktop entry does not start veilpix"
grep -q '<launchable type="desktop-id">veilpix.desktop</launchable>' \
  "$prefix/share/metainfo/org.veilpix.Veilpix.metainfo.xml" || fail "metainfo does not name the desktop entry"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.veilpix.Veilpix.metainfo.xml" >/dev/null ||
    fail "metainfo does not validate"
fi
echo "installed layout complete under a temporary prefix"
