#!/usr/bin/env bash
# windows-libs.sh: cross-builds the Windows program's libraries from Debian's sources, each once per version, into a cache.
#
# Usage: windows-libs.sh OUT
# The sources are those of the installed Debian packages the Linux build links (fetch-sources.sh),
# so both builds compile the same code. Each library is built with MinGW-w64 into a prefix of
# its own under the cache (${XDG_CACHE_HOME:-~/.cache}/flamecube/windows, or
# FLAMECUBE_WINDOWS_CACHE), named by its version and a key of its recipe, the compiler and the
# keys of the libraries it is built on: a prefix already there is reused, any change builds anew.
# zlib is Debian's MinGW package. OUT gets `prefixes` (one prefix a line, for the toolchain file),
# `versions` (what was built, exactly), `sources` (the source packages, for the sources archive)
# and `licences/` (each library's licence, and the MinGW runtime's, for the zip).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: windows-libs.sh OUT" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cache="${FLAMECUBE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flamecube/windows}"
jobs="${FLAMECUBE_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
cc="$triple-gcc-posix"
cxx="$triple-g++-posix"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"

say() { echo "windows-libs: $*" >&2; }

# The installed packages whose sources are built (zlib1g-dev: the source of Debian's MinGW zlib,
# whose own source package is carried for the archive of sources).
"$root/scripts/fetch-sources.sh" "$cache/sources" libpng-dev libsdl2-dev libbinio-dev libadplug-dev libx264-164 \
  libavcodec-dev zlib1g-dev

toolchain="$(dpkg-query -W -f='${Package} ${Version}\n' "g++-mingw-w64-x86-64-posix" mingw-w64-x86-64-dev \
  binutils-mingw-w64-x86-64 nasm libz-mingw-w64-dev)"

# --- the recipes: each builds the unpacked source $1 in the current folder for the prefix $2, and
# installs under $DESTDIR (the prefix is moved into place once it is whole) ---

# libbinio: four files and a header whose settings Debian's configure finds on any C++ compiler of
# today (long long, long double, the ISO library with iostreams, strings and ldexp).
recipe_libbinio() {
  local src="$1" prefix="$2" f
  local dest="$DESTDIR$prefix"
  mkdir -p "$dest/include/libbinio" "$dest/lib/pkgconfig"
  sed -e 's/@TYPE_INT@/long long/' -e 's/@TYPE_FLOAT@/long double/' -e 's/@ENABLE_STRING@/1/' \
    -e 's/@ENABLE_IOSTREAM@/1/' -e 's/@ISO_STDLIB@/1/' -e 's/@WITH_MATH@/1/' "$src/src/binio.h.in" >binio.h
  for f in binio binfile binwrap binstr; do
    "$cxx" -O2 -I. -I"$src/src" -c "$src/src/$f.cpp" -o "$f.o"
  done
  "$triple-ar" rcs "$dest/lib/libbinio.a" binio.o binfile.o binwrap.o binstr.o
  cp binio.h "$src/src/binfile.h" "$src/src/binwrap.h" "$src/src/binstr.h" "$dest/include/libbinio/"
  sed -e "s|@prefix@|$prefix|" -e 's|@exec_prefix@|${prefix}|' -e 's|@libdir@|${prefix}/lib|' \
    -e 's|@includedir@|${prefix}/include|' -e 's/@PACKAGE@/libbinio/' -e 's/@VERSION@/1.5/' \
    "$src/libbinio.pc.in" >"$dest/lib/pkgconfig/libbinio.pc"
}

# The library, its headers and its pkg-config file; the unpacked tree's timestamps say its build
# files are older than Debian's patch (which only drops the manual), so the autotools stay idle.
recipe_adplug() {
  local src="$1" prefix="$2" idle=(ACLOCAL=: AUTOMAKE=: AUTOCONF=: AUTOHEADER=: MAKEINFO=:)
  "$src/configure" --host="$triple" --prefix="$prefix" --disable-shared --enable-static CC="$cc" CXX="$cxx" \
    CXXFLAGS="-O2" >configure.log 2>&1
  make -j"$jobs" "${idle[@]}" src/libadplug.la >make.log 2>&1
  make "${idle[@]}" install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA >install.log 2>&1
}

recipe_libpng1_6() {
  local src="$1" prefix="$2"
  cmake -S "$src" -B . -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF >configure.log 2>&1
  cmake --build . -j"$jobs" >make.log 2>&1
  cmake --install . >install.log 2>&1
}

# SDL's window, renderer, events, audio and timers; not its game controllers, haptics or sensors.
recipe_libsdl2() {
  local src="$1" prefix="$2"
  cmake -S "$src" -B . -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_JOYSTICK=OFF \
    -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF >configure.log 2>&1
  cmake --build . -j"$jobs" >make.log 2>&1
  cmake --install . >install.log 2>&1
  # The program has its own main and chooses its own subsystem: not SDL's WinMain nor -mwindows.
  sed -i -e 's/ -lSDL2main//g' -e 's/ -mwindows//g' -e 's/ -Dmain=SDL_main//g' "$DESTDIR$prefix/lib/pkgconfig/sdl2.pc"
}

# 8-bit samples, as flamecube's video has; every chroma format (--video-chroma).
recipe_x264() {
  local src="$1" prefix="$2"
  "$src/configure" --host="$triple" --cross-prefix="$triple-" --prefix="$prefix" --enable-static --disable-cli \
    --bit-depth=8 --chroma-format=all \
    --disable-opencl --disable-gpac --disable-lavf --disable-swscale --disable-ffms --disable-lsmash >configure.log 2>&1
  make -j"$jobs" >make.log 2>&1
  make install >install.log 2>&1
}

# FFmpeg with what flamecube writes (H.264 through x264 and AAC in MP4, FFV1 and FLAC in Matroska,
# GIF), what its tests read back, and the scaler and resampler; GPL for x264.
recipe_ffmpeg() {
  local src="$1" prefix="$2"
  "$src/configure" --target-os=mingw32 --arch=x86_64 --cross-prefix="$triple-" --cc="$cc" --cxx="$cxx" \
    --prefix="$prefix" --pkg-config=pkg-config --pkg-config-flags=--static --extra-version="$ffmpeg_revision" \
    --enable-static --disable-shared --enable-gpl --enable-libx264 --disable-autodetect --disable-everything \
    --disable-programs --disable-doc --disable-network --disable-debug --disable-avdevice --disable-avfilter \
    --disable-postproc --enable-swscale --enable-swresample \
    --enable-encoder=libx264,aac,ffv1,flac,gif --enable-muxer=mp4,matroska,gif \
    --enable-decoder=h264,aac,ffv1,flac,gif --enable-demuxer=mov,matroska,gif --enable-parser=h264,aac,flac,gif \
    --enable-protocol=file >configure.log 2>&1
  make -j"$jobs" >make.log 2>&1
  make install >install.log 2>&1
}

# --- building with the cache ---

prefixes=()
declare -A keys=()
: >"$out/versions"
: >"$out/sources"

# build NAME SOURCE [DEPENDENCY...]: the prefix of SOURCE's recipe, built unless the cache has it.
build() {
  local name="$1" source="$2"
  shift 2
  local version dep deps_keys="" recipe="recipe_${source//[.-]/_}"
  version="$(cat "$cache/sources/$source.version")"
  for dep in "$@"; do deps_keys="$deps_keys ${keys[$dep]}"; done
  local key
  key="$(printf '%s\n' "$(declare -f "$recipe")" "$toolchain" "$version" "$deps_keys" | sha256sum | cut -c1-16)"
  keys[$name]="$key"
  local prefix="$cache/$name-${version//[^A-Za-z0-9._-]/_}-$key"
  if [ ! -d "$prefix" ]; then
    say "building $name $version"
    local work="$cache/.build-$name-$$"
    rm -rf "$work"
    mkdir -p "$work/stage"
    local started=$SECONDS
    (
      # Each recipe finds the libraries before it through pkg-config alone.
      export PKG_CONFIG_LIBDIR PKG_CONFIG_PATH="" DESTDIR="$work/stage"
      unset CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH LIBRARY_PATH
      cd "$work" && "$recipe" "$cache/sources/$source" "$prefix"
    ) || {
      say "building $name failed; its logs are in $work"
      exit 1
    }
    mv "$work/stage$prefix" "$prefix"
    rm -rf "$work"
    say "built $name in $((SECONDS - started)) s"
  fi
  prefixes+=("$prefix")
  PKG_CONFIG_LIBDIR="$PKG_CONFIG_LIBDIR:$prefix/lib/pkgconfig"
  local installed
  installed="$(cat "$cache/sources/$source.installed" 2>/dev/null || echo "$version")"
  if [ "$installed" = "$version" ]; then
    echo "$name $version (Debian source package $source)" >>"$out/versions"
  else
    echo "$name $version (Debian source package $source; the installed $installed is gone from the archive)" >>"$out/versions"
  fi
  echo "$source" >>"$out/sources"
}

PKG_CONFIG_LIBDIR="/usr/$triple/lib/pkgconfig"
ffmpeg_revision="$(cat "$cache/sources/ffmpeg.version")"
ffmpeg_revision="${ffmpeg_revision##*-}"

echo "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (Debian's libz-mingw-w64-dev; source: Debian's zlib" \
  "$(cat "$cache/sources/zlib.version"), the same upstream release)" >>"$out/versions"
echo zlib >>"$out/sources"
build libpng libpng1.6
build sdl2 libsdl2
build libbinio libbinio
build adplug adplug libbinio
build x264 x264
build ffmpeg ffmpeg x264
printf '%s\n' "${prefixes[@]}" >"$out/prefixes"

# The licences: each library's own licence text as its source has it, and the copyright files of
# the MinGW packages linked in (zlib; the C runtime and winpthreads; GCC's runtime libraries).
rm -rf "$out/licences"
mkdir -p "$out/licences"
src="$cache/sources"
cp "$src/libpng1.6/LICENSE" "$out/licences/libpng.txt"
cp "$src/libsdl2/LICENSE.txt" "$out/licences/SDL2.txt"
cp "$src/libbinio/COPYING" "$out/licences/libbinio.txt"
cp "$src/adplug/COPYING" "$out/licences/AdPlug.txt"
cp "$src/x264/COPYING" "$out/licences/x264.txt"
cp "$src/ffmpeg/COPYING.GPLv2" "$out/licences/FFmpeg.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$out/licences/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$out/licences/gcc-runtime.txt"
sed 's/^/built with /' <<<"$toolchain" >>"$out/versions"
