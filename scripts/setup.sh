# setup.sh: installs the Debian packages the build needs (as root) or names the one command to run.
# Sourced by run.sh and test.sh.

FLAMECUBE_PACKAGES="build-essential cmake pkg-config zlib1g-dev libpng-dev libsdl2-dev libadplug-dev \
libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev \
libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libebur128-dev"

flamecube_missing_packages() {
  local missing=""
  for p in $FLAMECUBE_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

flamecube_install_packages() {
  local missing
  missing="$(flamecube_missing_packages)"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "flamecube: installing$missing" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || {
      echo "flamecube: package installation failed" >&2
      return 1
    }
  else
    echo "flamecube: missing packages; run: sudo apt-get install -y$missing" >&2
    return 1
  fi
}

# flamecube_build DIR [cmake options...]: configures (once) and builds DIR.
flamecube_build() {
  local dir="$1"
  shift
  cmake -S "$FLAMECUBE_ROOT" -B "$FLAMECUBE_ROOT/$dir" "$@" >/dev/null &&
    cmake --build "$FLAMECUBE_ROOT/$dir" -j"$(nproc)"
}
