#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libfuzzer-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
          binutils-m68k-linux-gnu z80asm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
lock_wait=${APT_LOCK_WAIT:-300}  # seconds

# On a shared machine another process may hold the package manager's lock: wait for it
# (a few minutes at most) instead of failing at once.
apt() {
  local deadline=$((SECONDS + lock_wait)) said="" out
  while :; do
    if out=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1); then
      return 0
    fi
    if ! grep -qiE "could not get lock|unable to acquire|unable to lock" <<<"$out" || [ $SECONDS -ge $deadline ]; then
      printf '%s\n' "$out" >&2
      return 1
    fi
    [ -n "$said" ] || echo "waiting for the package manager's lock (another process holds it)..."
    said=1
    sleep 5
  done
}

echo "installing: ${missing[*]}"
apt update -qq
apt install -y -qq "${missing[@]}"
