#!/usr/bin/env bash
# install_root_test.sh UMBRA_DEB UMBRA_DEV_DEB ROOT: both packages installed
# with apt-get into a fresh Debian 12 at ROOT, then used as a new user would
# (umbra list, a render, the manual page, the template built and installed
# against the kit, the dependency dpkg-shlibdeps gives a package of it), then
# removed and purged: nothing of them stays but the
# module the user built. The root is made by fresh_root.sh.
set -uo pipefail
deb=$1 dev=$2 root=$3
fail=0
say() { echo "FAIL: $*"; fail=1; }
started=$SECONDS
source "$(dirname "${BASH_SOURCE[0]}")/fresh_root.sh"
fresh_root "$root" || exit 1
cp "$deb" "$dev" "$root/tmp/"
# make, which cmake recommends, for the template's build; man-db for `man`;
# dpkg-dev for the template's dependencies as its own package would get them.
if ! in_root apt-get install -y -qq --no-install-recommends \
     "/tmp/$(basename "$deb")" "/tmp/$(basename "$dev")" make man-db dpkg-dev >"$root/tmp/install.log" 2>&1; then
  tail -n 20 "$root/tmp/install.log"
  echo "FAIL: apt-get could not install the packages"
  exit 1
fi
echo "installed in $((SECONDS - started)) s"

listed=$(in_root umbra list)
[ "$(wc -l <<<"$listed")" -eq 10 ] || say "umbra list shows not ten modules: $listed"
in_root sh -c 'cd /tmp && umbra render Melt --seconds 1 -o m.webp' || say "umbra render failed"
[ -s "$root/tmp/m.webp" ] || say "umbra render wrote no m.webp"
page=$(chroot "$root" env -i PATH=/usr/bin:/bin LANG=C MANWIDTH=1000 man -P cat umbra 2>&1)
for text in "umbra saver --enable" "/usr/local/lib/umbra/modules" "Tendril"; do
  grep -qF -- "$text" <<<"$page" || say "man umbra does not show \"$text\""
done

# The template, copied from the kit's examples, built with no prefix or build
# type of its own and installed: umbra finds it by name.
if in_root sh -c 'cp -r /usr/share/doc/umbra-dev/examples/Template /tmp/Template && cd /tmp/Template &&
                  cmake -S . -B build && cmake --build build && cmake --install build' >"$root/tmp/template.log" 2>&1; then
  [ -f "$root/usr/local/lib/umbra/modules/Template.so" ] || say "the template did not install to /usr/local/lib/umbra/modules"
  grep -q '^Template	/usr/local/lib/umbra/modules/Template.so	' <<<"$(in_root umbra list)" ||
    say "umbra list does not show the installed template"
  in_root umbra trace Template --frames 1 | grep -qx 'construct Template' || say "umbra trace Template failed"
  # A module's package gets its dependency on umbra from umbra's shlibs file.
  version=$(dpkg-deb -f "$deb" Version)
  depends=$(in_root sh -c 'mkdir -p /tmp/shlibs/debian && cd /tmp/shlibs &&
    printf "Source: template\n\nPackage: template\nArchitecture: any\n" >debian/control &&
    dpkg-shlibdeps -O -l/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/umbra \
      /usr/local/lib/umbra/modules/Template.so' 2>&1)
  grep -qE "(=|, )umbra \(>= $version\)(,|$)" <<<"$depends" ||
    say "dpkg-shlibdeps gives the template's package no umbra (>= $version): $depends"
else
  tail -n 20 "$root/tmp/template.log"
  say "the template did not build against the installed kit"
fi

# Removed, the session's entry stays as the administrator's file, hidden and
# kept from starting the missing program; purged, nothing of umbra's stays.
in_root apt-get remove -y -qq umbra-dev umbra >/dev/null 2>&1 || say "apt-get remove failed"
entry="$root/etc/xdg/autostart/umbra-saver.desktop"
if [ -f "$entry" ]; then
  grep -qx 'TryExec=/usr/bin/umbra' "$entry" || say "the entry left after removal has no TryExec"
else
  say "removing the package took the administrator's autostart entry"
fi
# dpkg: apt knows a package installed from a file no more once it is removed.
in_root dpkg --purge umbra-dev umbra >/dev/null 2>&1 || say "dpkg --purge failed"
left=$(cd "$root" && find . -xdev -path ./proc -prune -o -path ./tmp -prune -o -path ./var/cache/apt -prune -o \
         -path ./var/lib/apt -prune -o -path ./var/lib/dpkg -prune -o -path ./var/cache/man -prune -o \
         -path ./root -prune -o -iname '*umbra*' -print |
       grep -vxE '\./usr/local/lib/umbra|\./usr/local/lib/umbra/modules(/Template\.(so|settings))?')
[ -z "$left" ] || { say "purging left:"; echo "$left"; }
in_root dpkg-query -W umbra umbra-dev >/dev/null 2>&1 && say "dpkg still knows umbra after the purge"

echo "fresh root at $root: installed, used and purged in $((SECONDS - started)) s"
# A root that passed is of no more use (a failed one is kept to look into).
fresh_root_cleanup
if [ "$fail" = 0 ] && ! grep -qF " $root/" /proc/mounts; then rm -rf --one-file-system "$root"; fi
exit $fail
