#!/usr/bin/env bash
# throwaway_root: installs the Debian package with apt-get into a throwaway copy of this machine (an
# overlay of / on a tmpfs, in a private mount namespace, entered with chroot), runs it there, verifies
# its files and purges it. The machine itself never sees the package. Skips (status 77) where no
# mount namespace or overlay can be made.
# Usage: throwaway_root.sh BUILD_DIR VERSION
set -euo pipefail
build="$1" version="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
skip() {
  echo "throwaway_root: skipped: $*"
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root for a mount namespace and chroot"
unshare --mount true 2>/dev/null || skip "unshare --mount is not permitted here"
command -v apt-get >/dev/null || skip "no apt-get"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  echo "throwaway_root: cpack failed" >&2
  exit 1
}
deb="flamecube_${version}_$(dpkg --print-architecture).deb"

# Everything below runs in its own mount namespace; its mounts vanish with it.
status=0
unshare --mount --propagation private --pid --fork bash -euo pipefail -c '
tmp="$1" deb="$2" version="$3"
fail() { echo "throwaway_root: $*" >&2; exit 1; }
cd "$tmp"
mkdir layer root
mount -t tmpfs -o size=1g tmpfs layer
mkdir layer/upper layer/work
mount -t overlay overlay -o lowerdir=/,upperdir=layer/upper,workdir=layer/work root 2>/dev/null || {
  echo "throwaway_root: skipped: no overlay mount here"; exit 77; }
mount -t proc proc root/proc
mount -t tmpfs tmpfs root/dev
for node in null zero random urandom; do touch "root/dev/$node"; mount --bind "/dev/$node" "root/dev/$node"; done
mount -t tmpfs tmpfs root/tmp
cp "pkg/$deb" root/tmp/
rm -f root/var/lib/man-db/auto-update  # no manual-page index update in a root that is thrown away
apt="apt-get -y -q -o Dpkg::Use-Pty=0"
in_root() { chroot root env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME=/tmp "$@"; }

echo "== apt-get install ./$deb (in the throwaway root)"
in_root $apt install "/tmp/$deb" >apt.log 2>&1 || { cat apt.log >&2; fail "apt-get install failed"; }
grep -E "^(Unpacking|Setting up|Processing triggers)" apt.log
in_root dpkg --verify flamecube || fail "dpkg --verify finds changed files"
[ "$(in_root flamecube --version | head -n1)" = "flamecube $version" ] || fail "the installed program is not on PATH"
in_root sh -c "cd /tmp && flamecube --headless --scene picture --seed 1 --frame-log f.txt >/dev/null && test -s f.txt" ||
  fail "the installed program did not run"
in_root man -w flamecube >/dev/null || fail "man finds no page for flamecube"

echo "== apt-get purge flamecube"
in_root $apt purge flamecube >apt.log 2>&1 || { cat apt.log >&2; fail "apt-get purge failed"; }
left="$(in_root dpkg -L flamecube 2>/dev/null || true)"
[ -z "$left" ] || fail "files left after the purge: $left"
[ ! -e root/usr/games/flamecube ] || fail "the program is still there after the purge"
echo "throwaway_root: all checks passed"
' throwaway_root "$tmp" "$deb" "$version" || status=$?
exit "$status"
