# expected_files: the files an install puts under its prefix, sorted; sourced by the install tests.
# Usage: expected_files APP_ID BINDIR MAN_PAGE DOC_FILE...
icon_sizes="16 22 24 32 48 64 128 256"
expected_files() {
  local id="$1" bindir="$2" man="$3" size doc
  shift 3
  {
    echo "$bindir/flamecube"
    echo "share/applications/$id.desktop"
    for doc in "$@"; do echo "share/doc/flamecube/$doc"; done
    for size in $icon_sizes; do echo "share/icons/hicolor/${size}x$size/apps/$id.png"; done
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    echo "share/man/man6/$man"
    echo "share/metainfo/$id.metainfo.xml"
  } | LC_ALL=C sort
}
