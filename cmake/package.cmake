# package: `cpack -G DEB` in the build folder makes flamecube_<version>_<arch>.deb from the install
# rules, with dependencies computed from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flamecube)
set(CPACK_PACKAGE_VENDOR "The flamecube developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running demo in the early-1990s PC style")
set(CPACK_PACKAGE_DESCRIPTION
    "A silent picture scene in which a logo wobbles like a rubber sheet and melts,
then a tumbling, morphing, plasma-textured object in fire with FM music from an
emulated OPL2 chip, then the credits in text mode. Every frame and every chip
register write is computed exactly.

It plays in a sharp 4:3 window with sound, and renders headless for archiving:
H.264 and AAC video, PNG frames, WAV audio, DRO and VGM chip captures, and
deterministic logs of the frames and the chip writes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's games section holds programs in /usr/games; a build that installs to bin/ packages as misc.
if(FLAMECUBE_INSTALL_BINDIR STREQUAL "games")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
else()
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FLAMECUBE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Debian's own files, made in the staged tree just before it is packed: the compressed manual page,
# the changelog and the copyright file (which takes the licence's place).
set(FLAMECUBE_RELEASE_STAMP "")
include(${CMAKE_CURRENT_LIST_DIR}/rfc2822_date.cmake)
flamecube_rfc2822_date(${FLAMECUBE_RELEASE_DATE} FLAMECUBE_RELEASE_STAMP)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/data/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake.in ${CMAKE_BINARY_DIR}/data/deb_files.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/data/deb_files.cmake)

include(CPack)
