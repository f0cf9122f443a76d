# Sourced by the package tests: fresh_root ROOT lays a fresh minimal Debian 12
# at ROOT (/proc mounted, apt's downloads kept) and in_root runs a command
# there with a clean environment; the mounts go when the shell exits.
#
# The minimal Debian (debootstrap --variant=minbase) is made once and kept as
# a tarball in $UMBRA_TEST_CACHE (default /var/cache/umbra-tests), beside the
# packages apt fetches for the roots, so that a second run fetches nothing.
fresh_root() {
  fresh_root_dir=$1
  local cache=${UMBRA_TEST_CACHE:-/var/cache/umbra-tests}
  local base="$cache/bookworm-minbase.tar"
  mkdir -p "$cache/archives/partial"
  # One root at a time uses the cache (apt locks its downloads); the lock
  # holds until the shell exits.
  exec 9>"$cache/lock"
  flock 9
  if [ ! -s "$base" ]; then
    rm -rf "$cache/base"
    debootstrap --variant=minbase bookworm "$cache/base" http://deb.debian.org/debian >"$cache/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed (its log: $cache/debootstrap.log)"; return 1; }
    tar -C "$cache/base" -cf "$base.new" . && mv "$base.new" "$base"
    rm -rf "$cache/base"
  fi
  # A root left by a run that was killed may still have its mounts.
  fresh_root_cleanup
  if grep -qF " $fresh_root_dir/" /proc/mounts; then echo "$fresh_root_dir still has mounts"; return 1; fi
  rm -rf --one-file-system "$fresh_root_dir" && mkdir -p "$fresh_root_dir"
  tar -C "$fresh_root_dir" -xf "$base"
  trap fresh_root_cleanup EXIT
  mount -t proc proc "$fresh_root_dir/proc"
  mount --bind "$cache/archives" "$fresh_root_dir/var/cache/apt/archives"
  cp /etc/resolv.conf "$fresh_root_dir/etc/resolv.conf" 2>/dev/null || true
  # No service of a package starts in the root.
  printf '#!/bin/sh\nexit 101\n' >"$fresh_root_dir/usr/sbin/policy-rc.d" && chmod +x "$fresh_root_dir/usr/sbin/policy-rc.d"
  # apt keeps what it fetched, for the next run.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$fresh_root_dir/etc/apt/apt.conf.d/01keep"
  rm -f "$fresh_root_dir/etc/apt/apt.conf.d/docker-clean"
  in_root apt-get update -qq >/dev/null 2>&1 || { echo "apt-get update failed in the fresh root"; return 1; }
}

fresh_root_cleanup() {
  umount "$fresh_root_dir/var/cache/apt/archives" 2>/dev/null || true
  umount "$fresh_root_dir/proc" 2>/dev/null || true
}

in_root() {
  chroot "$fresh_root_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
