#!/usr/bin/env bash
# fetch-sources.sh DIR PACKAGE...: Debian's source of each installed PACKAGE, at its installed version, under DIR.
#
# The web and Windows builds compile libraries from the same Debian sources the native build links.
# Each source is fetched with apt-get from a deb-src entry for the archive the installed package
# came from, through an apt configuration of its own under DIR (the system's lists stay untouched),
# and unpacked with Debian's patches applied. DIR/<source> then names the unpacked tree,
# DIR/<source>.version the version unpacked and DIR/<source>.package/ the source package's own
# files (.dsc and tarballs, for an archive of the sources a build used); a source already there
# for the installed version is kept.
#
# The archive keeps only the newest revision of a release: when the installed version is gone
# from it (a security update superseded it), the archive's newest source of the same upstream
# version is taken instead, and the script says so.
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

# The upstream part of a Debian version: without the epoch and the Debian revision.
upstream_of() {
  local v="${1#*:}"
  echo "${v%-*}"
}

# For an installed version the archive no longer offers: the versions of the same upstream version
# that an archive does offer, newest first, one "VERSION URI SUITE/COMPONENT" a line.
same_upstream_in_archive() {
  local package="$1" version="$2"
  apt-cache policy "$package" | awk -v want="$(upstream_of "$version")" '
    function upstream(v) { sub(/^[0-9]+:/, "", v); sub(/-[^-]*$/, "", v); return v }
    /^ +(\*\*\* )?[^ ]+ [0-9]+$/ { v = ($1 == "***") ? $2 : $1; here = (upstream(v) == want); next }
    here && $2 ~ /^https?:\/\// { print v, $2, $3 }'
}

# The source version a binary package's version was built from.
source_version_of() {
  local package="$1" version="$2"
  apt-cache show "$package=$version" 2>/dev/null | awk -v v="$version" '
    /^Source: / { if ($3 ~ /^\(/) { gsub(/[()]/, "", $3); v = $3 } }
    /^$/ { exit }
    END { print v }'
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
  # The tree is kept when it was unpacked for this installed version.
  if [ -f "$dir/$source.installed" ] && [ "$(cat "$dir/$source.installed")" = "$version" ] && [ -d "$dir/$source" ]; then
    continue
  fi
  binary_version="$(dpkg-query -W -f='${Version}' "$package")"
  if read -r uri suite_component < <(archive_of "$package" "$binary_version"); then
    lines+=("deb-src $uri ${suite_component%/*} ${suite_component##*/}")
    wanted+=("$source=$version=$version")
    continue
  fi
  # Gone: every revision of the same upstream version the archives offer, tried newest first.
  candidates=""
  while read -r other uri suite_component; do
    lines+=("deb-src $uri ${suite_component%/*} ${suite_component##*/}")
    candidates="$candidates${candidates:+,}$(source_version_of "$package" "$other")"
  done < <(same_upstream_in_archive "$package" "$binary_version")
  if [ -z "$candidates" ]; then
    say "no configured archive offers $package $binary_version, nor another revision of $(upstream_of "$binary_version")"
    exit 1
  fi
  wanted+=("$source=$candidates=$version")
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
  IFS== read -r source candidates installed <<<"$item"
  work="$dir/.unpack-$source"
  rm -rf "$dir/$source" "$dir/$source.package"
  version=""
  IFS=, read -r -a tries <<<"$candidates"
  for try in "${tries[@]}"; do
    rm -rf "$work"
    mkdir -p "$work"
    if (cd "$work" && apt-get "${apt_options[@]}" -qq source "$source=$try" >/dev/null 2>"$work.log"); then
      version="$try"
      break
    fi
  done
  if [ -z "$version" ]; then
    cat "$work.log" >&2
    say "apt-get source $source=${candidates//,/ or } failed"
    rm -rf "$work" "$work.log"
    exit 1
  fi
  rm -f "$work.log"
  [ "$version" = "$installed" ] ||
    say "$source $installed is gone from the archive; took $version, the archive's source of the same upstream version"
  tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  mv "$tree" "$dir/$source"
  mv "$work" "$dir/$source.package"
  echo "$version" >"$dir/$source.version"
  echo "$installed" >"$dir/$source.installed"
  say "unpacked $source $version"
done
