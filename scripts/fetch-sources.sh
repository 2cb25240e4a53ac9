#!/usr/bin/env bash
# fetch-sources.sh DIR PACKAGE...: Debian's source of each installed PACKAGE, at its installed version, under DIR.
#
# The web build compiles libraries from the same Debian sources the native build links. Each
# source is fetched with apt-get from a deb-src entry for the archive the installed package came
# from, through an apt configuration of its own under DIR (the system's lists stay untouched), and
# unpacked with Debian's patches applied. DIR/<source> then names the unpacked tree; a source
# already there at the right version is kept.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: fetch-sources.sh DIR PACKAGE..." >&2
  exit 2
fi
dir="$1"
shift
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
apt_dir="$dir/apt"

say() { echo "fetch-sources: $*" >&2; }

# The archive line ("URI SUITE/COMPONENT") that offers the installed version of a binary package.
archive_of() {
  local package="$1" version="$2"
  apt-cache policy "$package" | awk -v v="$version" '
    /^ +(\*\*\* )?[^ ]+ [0-9]+$/ { here = ($1 == v || ($1 == "***" && $2 == v)); next }
    here && $2 ~ /^https?:\/\// { print $2, $3; exit }'
}

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=true"
)

lines=()
wanted=()
for package in "$@"; do
  read -r source version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package" 2>/dev/null) || {
    say "$package is not installed"
    exit 1
  }
  # The tree is kept when this version is already unpacked.
  if [ -f "$dir/$source.version" ] && [ "$(cat "$dir/$source.version")" = "$version" ] && [ -d "$dir/$source" ]; then
    continue
  fi
  binary_version="$(dpkg-query -W -f='${Version}' "$package")"
  read -r uri suite_component < <(archive_of "$package" "$binary_version") || {
    say "no configured archive offers $package $binary_version"
    exit 1
  }
  lines+=("deb-src $uri ${suite_component%/*} ${suite_component##*/}")
  wanted+=("$source=$version")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
printf '%s\n' "${lines[@]}" | sort -u >"$apt_dir/sources.list"
say "updating the source lists of: $(tr '\n' ';' <"$apt_dir/sources.list")"
apt-get "${apt_options[@]}" -qq update >&2 || {
  say "apt-get update failed"
  exit 1
}
for item in "${wanted[@]}"; do
  source="${item%%=*}"
  version="${item#*=}"
  work="$dir/.unpack-$source"
  rm -rf "$work" "$dir/$source"
  mkdir -p "$work"
  (cd "$work" && apt-get "${apt_options[@]}" -qq source "$item" >/dev/null) || {
    say "apt-get source $item failed"
    rm -rf "$work"
    exit 1
  }
  tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  mv "$tree" "$dir/$source"
  rm -rf "$work"
  echo "$version" >"$dir/$source.version"
  say "unpacked $source $version"
done
