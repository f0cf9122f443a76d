#!/usr/bin/env bash
# package_test.sh SOURCE_DIR WORK_DIR: scripts/package builds the source
# package and the binary packages with dpkg-buildpackage (nocheck); they
# hold what an installation needs, lintian --pedantic finds nothing,
# hardening-check passes on every ELF, and no binary holds the build's path.
# Then both packages go into a fresh Debian made by debootstrap: umbra list,
# a render, the manual page, the template built and installed against the
# installed kit, and removing and purging leave nothing but the user's own
# module.
#
# The fresh root starts from a minimal Debian kept as a tarball in
# $UMBRA_TEST_CACHE (default /var/cache/umbra-tests), made once; the
# packages apt fetches for it are kept in the same place.
set -uo pipefail
src=$1 work=$2
for tool in dpkg-buildpackage dh lintian hardening-check debootstrap; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/setup --tests); skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "not root: no fresh root can be made; skipped"; exit 77; }
dpkg-checkbuilddeps "$src/debian/control" >/dev/null 2>&1 ||
  { echo "the Build-Depends of debian/control are not installed (bash scripts/package installs them); skipped"; exit 77; }

rm -rf "$work" && mkdir -p "$work"
fail=0
say() { echo "FAIL: $*"; fail=1; }
started=$SECONDS

# 1. The build.
paths=$(DEB_BUILD_OPTIONS=nocheck bash "$src/scripts/package" --out "$work") || { echo "scripts/package failed"; exit 1; }
echo "built in $((SECONDS - started)) s"
main=$(tail -n 1 <<<"$paths")
dev=$(grep '/umbra-dev_[^/]*\.deb$' <<<"$paths")
[ "$(dpkg-deb -f "$main" Package)" = umbra ] || say "the last line is not the umbra package: $main"
[ -n "$dev" ] || say "no umbra-dev package among: $paths"
grep -q '/umbra-dbgsym_[^/]*\.deb$' <<<"$paths" || say "no umbra-dbgsym package among: $paths"
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$(dpkg-deb -f "$main" Version)" = "$version" ] || say "umbra's version is not debian/changelog's $version"

files=$(dpkg-deb -c "$main" | awk '{print $6}' | sed 's|^\./|/|')
devfiles=$(dpkg-deb -c "$dev" | awk '{print $6}' | sed 's|^\./|/|')
has() { grep -qE "^$2\$" <<<"$3" || say "$1 has no $2"; }
hasnt() { ! grep -qE "$2" <<<"$3" || say "$1 holds $2"; }
multiarch='/usr/lib/[a-z0-9_]+-linux-gnu[a-z0-9_]*'
has umbra /usr/bin/umbra "$files"
has umbra "$multiarch/umbra/libumbra_platform\.so\.[0-9]+" "$files"
for m in Chaosgame Fireworks Fringe Inkblot Melt Panels Peaks Tendril Turnworm Wavetrail; do
  has umbra "$multiarch/umbra/modules/$m\.so" "$files"
done
has umbra /usr/share/man/man1/umbra.1.gz "$files"
has umbra /usr/share/bash-completion/completions/umbra "$files"
has umbra /usr/share/zsh/vendor-completions/_umbra "$files"
has umbra /usr/share/fish/vendor_completions.d/umbra.fish "$files"
has umbra /usr/share/doc/umbra/copyright "$files"
has umbra /usr/lib/systemd/user/umbra-saver.service "$files"
has umbra /etc/xdg/autostart/umbra-saver.desktop "$files"
# The private library has no development link, the gallery's WebAssembly
# program is never in the package, and nothing goes below /usr/local.
hasnt umbra '^/usr/include/|\.a$|/cmake/|libumbra_platform\.so$|/umbra/web/|^/usr/local/' "$files"
has umbra-dev /usr/include/umbra/Umbra.h "$devfiles"
has umbra-dev "$multiarch/libumbra_framework\.a" "$devfiles"
has umbra-dev "$multiarch/cmake/Umbra/UmbraConfig\.cmake" "$devfiles"
has umbra-dev /usr/share/doc/umbra-dev/examples/Template/CMakeLists.txt "$devfiles"
has umbra-dev /usr/share/doc/umbra-dev/examples/Template/Template.cpp "$devfiles"
hasnt umbra-dev '/usr/bin/|\.so(\.[0-9]+)?$' "$devfiles"

control=$(dpkg-deb -f "$main")
grep -qx 'Section: x11' <<<"$control" || say "umbra is not in section x11"
grep -qE '^Depends: (.*, )?fonts-dejavu-core(,|$)' <<<"$control" || say "umbra does not depend on fonts-dejavu-core"
grep -qx 'Suggests: ffmpeg' <<<"$control" || say "umbra does not only suggest ffmpeg"
grep -q '^Recommends:' <<<"$control" && say "umbra recommends: $(grep '^Recommends:' <<<"$control")"
depends=$(dpkg-deb -f "$main" Depends)
for lib in libc6 libstdc\\+\\+6 libsdl2-2.0-0 libpng16-16 libwebp7 libx11-6 libfreetype6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || say "umbra does not depend on $lib: $depends"
done
grep -qE "(^|, )umbra \(= $version\)" <<<"$(dpkg-deb -f "$dev" Depends)" || say "umbra-dev does not depend on its umbra"
shlibs=$(dpkg-deb -I "$main" shlibs)
grep -qxE "libumbra_platform [0-9]+ umbra \(>= $version\)" <<<"$shlibs" || say "umbra's shlibs: $shlibs"

# Installing starts nothing: the system-wide entry is hidden, and kept from
# starting a removed program.
entry=$(dpkg-deb --fsys-tarfile "$main" | tar -xOf - ./etc/xdg/autostart/umbra-saver.desktop)
grep -qx 'Hidden=true' <<<"$entry" || say "the autostart entry is not hidden"
grep -qx 'TryExec=/usr/bin/umbra' <<<"$entry" || say "the autostart entry has no TryExec"
for script in preinst postinst prerm postrm; do
  dpkg-deb -I "$main" "$script" >/dev/null 2>&1 && say "umbra has a $script: installing it must do nothing"
done

# The installed manual page carries each module's settings.
page=$(dpkg-deb --fsys-tarfile "$main" | tar -xOf - ./usr/share/man/man1/umbra.1.gz | gzip -dc)
grep -q '@MODULE_SETTINGS@' <<<"$page" && say "the manual page still holds the marker of the module sections"
for m in Chaosgame Fireworks Fringe Inkblot Melt Panels Peaks Tendril Turnworm Wavetrail; do
  grep -qx "\.SS $m" <<<"$page" || say "the manual page has no section of $m"
done

# 2. lintian, on the binary packages and the source package.
report=$(lintian --pedantic --display-info --tag-display-limit 0 "$work"/umbra_*.changes 2>&1 |
         grep -v 'running with root privileges')
[ -z "$report" ] || { say "lintian:"; echo "$report"; }

# 3. Every ELF: hardening-check, and no trace of the folder it was built in.
unpacked="$work/unpacked"
for deb in "$main" "$dev"; do dpkg-deb -x "$deb" "$unpacked"; done
# Where the system's own start files carry no control-flow marks (Debian 12),
# no program linked here can: the code is compiled with -fcf-protection all
# the same (checked in the build's log below).
probe="$work/probe"
echo 'int main(void) { return 0; }' >"$probe.c"
hardening_skip=()
if ! cc -fcf-protection "$probe.c" -o "$probe" 2>/dev/null ||
   ! readelf -n "$probe" | grep -q 'x86 feature: IBT, SHSTK'; then
  hardening_skip+=(--nocfprotection)
fi
elves=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q 'ELF' || continue
  elves=$((elves + 1))
  skip=("${hardening_skip[@]}")
  # A plug-in whose every copy has a size the compiler proved has no checked
  # call to show; hardening-check then reports "only unprotected functions".
  case "$file" in */umbra/modules/*.so) skip+=(--nofortify) ;; esac
  out=$(hardening-check "${skip[@]}" "$file" 2>&1) || { say "hardening-check ${file#"$unpacked"}:"; echo "$out"; }
  if grep -qF -- "$work" "$file"; then say "${file#"$unpacked"} holds the build's path"; fi
done < <(find "$unpacked" -type f -print0)
[ "$elves" -ge 12 ] || say "only $elves ELF files in the packages"
objdump -h "$unpacked"/usr/lib/*/libumbra_framework.a | grep -q '\.comment' && say "the static library has .comment sections"
log="$work/package.log"
compiles=$(grep -cE '(c\+\+|g\+\+|cc) .* -c ' "$log")
checked=$(grep -E '(c\+\+|g\+\+|cc) .* -c ' "$log" | grep -- '-D_FORTIFY_SOURCE=3' | grep -- '-fstack-protector-strong' |
          grep -- '-fstack-clash-protection' | grep -c -- '-fcf-protection')
[ "$compiles" -gt 0 ] && [ "$compiles" = "$checked" ] ||
  say "$checked of $compiles compilations have every hardening flag (the build log: $log)"
echo "checked in $((SECONDS - started)) s"

# 4. A fresh Debian.
bash "$src/tests/package/install_root_test.sh" "$main" "$dev" "$work/root" || fail=1
echo "done in $((SECONDS - started)) s"
exit $fail
