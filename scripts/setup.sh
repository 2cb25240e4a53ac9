# setup.sh: installs the Debian packages each part of the work needs (as root) or names the one command to run.
# Sourced by run.sh and test.sh.

# Packages by what needs them. Each group is one line, so that a new need adds one line.
# build: what the player compiles and links against (run.sh needs only these).
FLAMECUBE_PACKAGES_build="build-essential cmake ninja-build pkg-config zlib1g-dev libpng-dev libsdl2-dev libadplug-dev \
libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev libx11-dev libasound2-dev"
# devel: what the tests, the benchmarks and the development tools add.
FLAMECUBE_PACKAGES_devel="libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev"
# test: the sanitizer and fuzzing compiler, and the pinned formatter and linter the suite checks with.
FLAMECUBE_PACKAGES_test="clang libclang-rt-14-dev clang-format-14 clang-tidy-14"
# web: the WebAssembly toolchain, the bundler of the page's modules and the browser the web tests
# drive (run.sh --web, test.sh); npm where Node.js came without it.
FLAMECUBE_PACKAGES_web="emscripten esbuild chromium$(command -v npm >/dev/null 2>&1 || echo ' npm')"
# webtest: what the browser tests add to the web group: the second browser (driven over WebDriver
# BiDi) and a sound server whose null sink the headful browser plays into, to hear that it plays.
FLAMECUBE_PACKAGES_webtest="firefox-esr pulseaudio pulseaudio-utils"
# xtest: the window tests' own X server, window manager and keyboard.
FLAMECUBE_PACKAGES_xtest="xvfb xdotool openbox"
# measure: the load that scripts/stop-race.sh runs beside the player (every core busy).
FLAMECUBE_PACKAGES_measure="stress-ng"
# windows: the MinGW-w64 cross compiler and its zlib, the assembler x264 and FFmpeg want, Debian's
# source tools, GoogleTest's source (the tests' Windows build), Wine (the build draws the icon with the program's own code; the tests run there) and
# FFmpeg's command, which compares the videos of both builds frame by frame.
FLAMECUBE_PACKAGES_windows="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev googletest wine wine64 ffmpeg"
# install: the Debian package's tools and the validators of the installed files (man page, desktop entry, metadata, icons).
FLAMECUBE_PACKAGES_install="dpkg-dev file lintian desktop-file-utils appstream groff-base mandoc man-db librsvg2-bin"

flamecube_missing_packages() {
  local wanted="" group list p installed
  for group in "$@"; do
    list="FLAMECUBE_PACKAGES_$group"
    wanted="$wanted ${!list}"
  done
  # One query for them all; a package dpkg has never heard of is missing too.
  # shellcheck disable=SC2086
  installed=" $(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null | sed -n 's/ install ok installed$//p' |
    tr '\n' ' ')"
  local missing=""
  for p in $wanted; do
    case "$installed" in *" $p "*) ;; *) missing="$missing $p" ;; esac
  done
  echo "$missing"
}

# flamecube_install_packages [GROUP...]: installs what the named groups (default: build) still miss.
flamecube_install_packages() {
  local missing
  [ $# -gt 0 ] || set -- build
  missing="$(flamecube_missing_packages "$@")"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "flamecube: installing$missing" >&2
    local apt="apt-get -o DPkg::Lock::Timeout=600"
    $apt update -qq && DEBIAN_FRONTEND=noninteractive $apt install -y -qq $missing >/dev/null || {
      echo "flamecube: package installation failed" >&2
      return 1
    }
  else
    echo "flamecube: missing packages; run: sudo apt-get install -y$missing" >&2
    return 1
  fi
}

# flamecube_build DIR [cmake options...]: configures and builds DIR (a new folder with Ninja).
flamecube_build() {
  local dir="$1"
  shift
  local generator=()
  [ -f "$FLAMECUBE_ROOT/$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S "$FLAMECUBE_ROOT" -B "$FLAMECUBE_ROOT/$dir" "${generator[@]}" "$@" >/dev/null &&
    cmake --build "$FLAMECUBE_ROOT/$dir" -j"$(nproc)"
}

# flamecube_build_player DIR: the player alone and the files it installs (manual page, icons), quietly:
# a new folder is configured without the tests, the benchmarks and their packages; an existing one
# keeps its settings (the build reconfigures itself when the build files change). Nothing is printed
# when nothing is to be done, the build's own lines when something is, and its log when it fails.
flamecube_build_player() {
  local dir="$FLAMECUBE_ROOT/$1"
  local targets=(flamecube flamecube_data)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$FLAMECUBE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLAMECUBE_TESTS=OFF \
      -DFLAMECUBE_BENCH=OFF >"$dir.configure.log" 2>&1 || {
      cat "$dir.configure.log" >&2
      return 1
    }
    rm -f "$dir.configure.log"
  fi
  if [ -f "$dir/build.ninja" ]; then
    # Ninja's lines as they come, but those of a build with nothing to do (its check of the
    # source folders, and its word that all is up to date).
    cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" 2>&1 |
      { grep -v -E '^\[0/[0-9]+\] Re-checking globbed directories\.\.\.$|^ninja: no work to do\.$' || true; } >&2
    return "${PIPESTATUS[0]}"
  fi
  # Another generator's folder: its output only when the build fails.
  local log
  log="$(cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" 2>&1)" || {
    printf '%s\n' "$log" >&2
    return 1
  }
}

# flamecube_build_web: the site in build-web/site, from Debian's adplug and zlib sources at the
# installed versions (fetched once into build-web/debian-sources) and the demo, with emscripten; its
# modules plain and, in build-web/simd, with WebAssembly SIMD.
flamecube_build_web() {
  local dir="$FLAMECUBE_ROOT/build-web"
  # Debian's emscripten runs its JavaScript tools with the packaged Node.js modules.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  "$FLAMECUBE_ROOT/scripts/fetch-sources.sh" "$dir/debian-sources" libadplug-dev zlib1g-dev &&
    emcmake cmake -S "$FLAMECUBE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
      -DFLAMECUBE_DEBIAN_SOURCES="$dir/debian-sources" >/dev/null &&
    cmake --build "$dir" -j"$(nproc)"
}

# flamecube_build_windows: build-windows/flamecube-VERSION-win64.zip and, beside it, the sources
# archive: the libraries cross-built from Debian's sources at the installed versions (cached, see
# scripts/windows-libs.sh), the program with MinGW-w64, the zip by cpack.
flamecube_build_windows() {
  local dir="$FLAMECUBE_ROOT/build-windows"
  # The build's own tool (the icon) runs under Wine, in a prefix of the build's own.
  export WINEPREFIX="$dir/wine" WINEDEBUG=-all
  "$FLAMECUBE_ROOT/scripts/windows-libs.sh" "$dir/libs" &&
    cmake -S "$FLAMECUBE_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$FLAMECUBE_ROOT/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DFLAMECUBE_BENCH=OFF -DFLAMECUBE_WINDOWS_LIBS="$dir/libs" >/dev/null &&
    cmake --build "$dir" -j"$(nproc)" &&
    (cd "$dir" && cpack >/dev/null) &&
    flamecube_windows_sources "$dir"
}

# flamecube_windows_sources DIR: DIR/flamecube-VERSION-win64-sources.tar: the Debian source packages
# the zip's libraries were built from (debian/), and flamecube's own tree as it was built (flamecube-VERSION/).
flamecube_windows_sources() {
  local dir="$1" version cache stage name
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
  cache="${FLAMECUBE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flamecube/windows}"
  name="flamecube-$version-win64-sources"
  stage="$dir/.sources"
  rm -rf "$stage"
  mkdir -p "$stage/$name/debian" "$stage/$name/flamecube-$version"
  while read -r source; do
    cp "$cache/sources/$source.package/"* "$stage/$name/debian/"
  done <"$dir/libs/sources"
  cp "$dir/libs/versions" "$stage/$name/versions.txt"
  if git -C "$FLAMECUBE_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$FLAMECUBE_ROOT" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$stage/$name/flamecube-$version"
  else
    tar -C "$FLAMECUBE_ROOT" --exclude='./build*' --exclude='./.git' -cf - . | tar -xf - -C "$stage/$name/flamecube-$version"
  fi
  tar -C "$stage" --sort=name --owner=0 --group=0 -cf "$dir/$name.tar.part" "$name" && mv "$dir/$name.tar.part" "$dir/$name.tar"
  rm -rf "$stage"
}
