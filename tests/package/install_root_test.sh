#!/usr/bin/env bash
# install_root_test.sh UMBRA_DEB ROOT: a fresh Debian 12 made with
# debootstrap, the package installed there with apt-get from the .deb
# alone, then `umbra list` and a render, as a new user would run them.
set -euo pipefail
deb=$1 root=$2
command -v debootstrap >/dev/null || { echo "debootstrap is not installed; skipped"; exit 0; }
[ "$(id -u)" -eq 0 ] || { echo "not root; skipped"; exit 0; }
rm -rf "$root"
debootstrap --variant=minbase bookworm "$root" >/dev/null
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
chroot "$root" apt-get install -y -qq "/tmp/$(basename "$deb")" >/dev/null
listed=$(chroot "$root" umbra list)
[ "$(wc -l <<<"$listed")" -eq 10 ] || { echo "umbra list shows not ten modules:"; echo "$listed"; exit 1; }
chroot "$root" sh -c 'cd /tmp && umbra render Melt --seconds 1 -o m.webp'
[ -s "$root/tmp/m.webp" ] || { echo "no m.webp"; exit 1; }
echo "installed into $root: ten modules listed, Melt rendered"
