#!/usr/bin/env bash
# clean_build_test.sh SOURCE_DIR ROOT: the source package builds in a fresh
# Debian 12 that has only build-essential and the Build-Depends of
# debian/control, as a build daemon's chroot has, so that a missing
# Build-Depends fails here. Slow (the Build-Depends are about 300
# packages): run only where UMBRA_TEST_CLEAN_BUILD=1.
set -uo pipefail
src=$1 root=$2
[ "${UMBRA_TEST_CLEAN_BUILD:-}" = 1 ] || { echo "UMBRA_TEST_CLEAN_BUILD is not 1; skipped"; exit 77; }
command -v debootstrap >/dev/null || { echo "debootstrap is not installed (bash scripts/setup --tests); skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "not root: no fresh root can be made; skipped"; exit 77; }
started=$SECONDS
source "$(dirname "${BASH_SOURCE[0]}")/fresh_root.sh"
fresh_root "$root" || exit 1
mkdir -p "$root/build/umbra"
tar -C "$src" --exclude-vcs --exclude='./build*' --exclude='./out' --exclude='./obj-*' -cf - . | tar -C "$root/build/umbra" -xf -
if ! in_root apt-get install -y -qq --no-install-recommends build-essential >"$root/build/deps.log" 2>&1 ||
   ! in_root apt-get build-dep -y -qq --no-install-recommends /build/umbra >>"$root/build/deps.log" 2>&1; then
  tail -n 20 "$root/build/deps.log"
  echo "FAIL: the Build-Depends could not be installed"
  exit 1
fi
echo "build-essential and the Build-Depends installed in $((SECONDS - started)) s"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
if ! in_root sh -c "cd /build/umbra && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc" >"$root/build/build.log" 2>&1; then
  tail -n 30 "$root/build/build.log"
  echo "FAIL: dpkg-buildpackage failed in the fresh root (its log: $root/build/build.log)"
  exit 1
fi
ls "$root"/build/*.deb
echo "built in a fresh root with only its Build-Depends in $((SECONDS - started)) s"
# A root that passed is of no more use (a failed one is kept to look into).
fresh_root_cleanup
if ! grep -qF " $root/" /proc/mounts; then rm -rf --one-file-system "$root"; fi
