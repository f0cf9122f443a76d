#!/usr/bin/env bash
# package_test.sh SOURCE_DIR BUILD_DIR WORK_DIR: scripts/package packages
# the built tree; the packages hold what an installation needs, depend on
# the libraries the binaries link, and lintian finds no error in them.
set -uo pipefail
src=$1 build=$2 work=$3
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
fail=0
say() { echo "FAIL: $*"; fail=1; }

paths=$(bash "$src/scripts/package" --build-dir "$build" --out "$work") || { echo "scripts/package failed"; exit 1; }
main=$(tail -n 1 <<<"$paths")
dev=$(head -n 1 <<<"$paths")
[ "$(dpkg-deb -f "$main" Package)" = umbra ] || say "the last line is not the umbra package: $main"
[ "$(dpkg-deb -f "$dev" Package)" = umbra-dev ] || say "the first line is not the umbra-dev package: $dev"

files=$(dpkg-deb -c "$main" | awk '{print $6}' | sed 's|^\./|/|')
devfiles=$(dpkg-deb -c "$dev" | awk '{print $6}' | sed 's|^\./|/|')
has() { grep -qE "^$2\$" <<<"$3" || say "$1 has no $2"; }
hasnt() { ! grep -qE "$2" <<<"$3" || say "$1 holds $2"; }
has umbra /usr/bin/umbra "$files"
has umbra '/usr/lib/([^/]+/)?umbra/libumbra_platform\.so\.[0-9]+' "$files"
for m in Chaosgame Fireworks Fringe Inkblot Melt Panels Peaks Tendril Turnworm Wavetrail; do
  has umbra "/usr/lib/([^/]+/)?umbra/modules/$m\.so" "$files"
done
has umbra /usr/share/man/man1/umbra.1.gz "$files"
has umbra /usr/share/bash-completion/completions/umbra "$files"
has umbra '/usr/share/zsh/(vendor-completions|site-functions)/_umbra' "$files"
has umbra /usr/share/fish/vendor_completions.d/umbra.fish "$files"
has umbra /usr/share/doc/umbra/copyright "$files"
hasnt umbra '^/usr/include/|\.a$|/cmake/' "$files"
# The installed manual page carries each module's settings, as the build
# writes them from the descriptions.
page=$(dpkg-deb --fsys-tarfile "$main" | tar -xOf - ./usr/share/man/man1/umbra.1.gz | gzip -dc)
grep -q '@MODULE_SETTINGS@' <<<"$page" && say "the manual page still holds the marker of the module sections"
for m in Chaosgame Fireworks Fringe Inkblot Melt Panels Peaks Tendril Turnworm Wavetrail; do
  grep -qx "\.SS $m" <<<"$page" || say "the manual page has no section of $m"
done
grep -qF '\fBcount\fR (int32, default \fI0\fR)' <<<"$page" || say "the manual page does not describe Turnworm's count"
hasnt umbra '^/usr/local/' "$files"
has umbra-dev /usr/include/umbra/Umbra.h "$devfiles"
has umbra-dev '/usr/lib/([^/]+/)?libumbra_framework\.a' "$devfiles"
has umbra-dev '/usr/lib/([^/]+/)?cmake/Umbra/UmbraConfig\.cmake' "$devfiles"
hasnt umbra-dev '/usr/bin/|\.so$' "$devfiles"

depends=$(dpkg-deb -f "$main" Depends)
for lib in libc6 libstdc\\+\\+6 libsdl2-2.0-0 libpng16-16 libwebp7 libx11-6 libfreetype6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || say "umbra does not depend on $lib: $depends"
done
grep -qE "(^|, )umbra \(= " <<<"$(dpkg-deb -f "$dev" Depends)" || say "umbra-dev does not depend on its umbra"

if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$main" "$dev" 2>&1)
  if grep -q '^E: ' <<<"$report"; then say "lintian found errors:"; grep '^E: ' <<<"$report"; fi
else
  echo "lintian is not installed; its check is skipped"
fi

# Installing on a fresh system is slow and needs root: only when asked.
if [ "${UMBRA_TEST_INSTALL_ROOT:-}" = 1 ]; then
  bash "$src/tests/package/install_root_test.sh" "$main" "$work/root" || fail=1
fi
exit $fail
