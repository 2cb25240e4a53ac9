# setup.sh: installs the Debian packages the build needs (as root) or names the one command to run.
# Sourced by run.sh and test.sh.

FLAMECUBE_PACKAGES="build-essential cmake pkg-config zlib1g-dev libpng-dev libsdl2-dev libadplug-dev \
libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev \
libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev"

# The web build's own: the WebAssembly toolchain and the browser its tests drive (run.sh --web, test.sh).
FLAMECUBE_WEB_PACKAGES="emscripten chromium"

flamecube_missing_packages() {
  local missing=""
  for p in $FLAMECUBE_PACKAGES ${FLAMECUBE_EXTRA_PACKAGES:-}; do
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

# The native packages and the web build's; npm too where Node.js came without it.
flamecube_install_web_packages() {
  local extra="$FLAMECUBE_WEB_PACKAGES"
  command -v npm >/dev/null 2>&1 || extra="$extra npm"
  FLAMECUBE_EXTRA_PACKAGES="$extra" flamecube_install_packages
}

# flamecube_build DIR [cmake options...]: configures (once) and builds DIR.
flamecube_build() {
  local dir="$1"
  shift
  cmake -S "$FLAMECUBE_ROOT" -B "$FLAMECUBE_ROOT/$dir" "$@" >/dev/null &&
    cmake --build "$FLAMECUBE_ROOT/$dir" -j"$(nproc)"
}

# flamecube_build_web: the site in build-web/site, from Debian's adplug and zlib sources at the
# installed versions (fetched once into build-web/debian-sources) and the demo, with emscripten.
flamecube_build_web() {
  local dir="$FLAMECUBE_ROOT/build-web"
  # Debian's emscripten runs its JavaScript tools with the packaged Node.js modules.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  "$FLAMECUBE_ROOT/scripts/fetch-sources.sh" "$dir/debian-sources" libadplug-dev zlib1g-dev &&
    emcmake cmake -S "$FLAMECUBE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
      -DFLAMECUBE_DEBIAN_SOURCES="$dir/debian-sources" >/dev/null &&
    cmake --build "$dir" -j"$(nproc)"
}
