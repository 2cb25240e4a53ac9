# windows: the Windows program (a window-subsystem exe with its icon, version information and manifest), the
# in-process tests as a Windows binary run under Wine, and the zip with its licences.
enable_language(RC)

set(windows_data ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${windows_data})

# The icon, drawn by the same code as the Linux icons, by mkicons run under Wine at build time.
add_executable(mkicons ${PROJECT_SOURCE_DIR}/tools/mkicons/mkicons.cpp)
target_include_directories(mkicons PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mkicons PRIVATE flamecube_app)
flamecube_warnings(mkicons)
set(FLAMECUBE_ICO ${windows_data}/flamecube.ico)
add_custom_command(
  OUTPUT ${FLAMECUBE_ICO}
  COMMAND mkicons --ico ${FLAMECUBE_ICO} ${windows_data}/icons flamecube 16 20 24 32 40 48 64 256
  DEPENDS mkicons
  COMMENT "Drawing the icon")

set(FLAMECUBE_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/flamecube.manifest)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright")
string(REPLACE "\"" "" FLAMECUBE_COPYRIGHT "${copyright_line}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/flamecube.rc.in ${windows_data}/flamecube.rc @ONLY)
set_source_files_properties(${windows_data}/flamecube.rc PROPERTIES OBJECT_DEPENDS "${FLAMECUBE_ICO};${FLAMECUBE_MANIFEST}")
target_sources(flamecube PRIVATE ${windows_data}/flamecube.rc)
# The window subsystem: a double-click opens no console; started from one, the program attaches to it.
# The C runtime still starts at main.
target_link_options(flamecube PRIVATE LINKER:--subsystem,windows LINKER:--entry,mainCRTStartup)
# What the Windows side of the platform calls beyond the C runtime: handle facts from ntdll, random
# names from bcrypt, the known folders and the command line from shell32.
target_link_libraries(flamecube_pc PUBLIC ntdll bcrypt shell32 ole32)

# The zip (cpack): the program, the README, the licence, the notes on Windows, the exact versions of
# the libraries built in and their licences. The sources archive beside it is written by
# scripts/setup.sh's flamecube_build_windows, which has the Debian source packages.
set(FLAMECUBE_ZIP_NAME flamecube-${PROJECT_VERSION}-win64)
install(TARGETS flamecube RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
if(EXISTS ${FLAMECUBE_WINDOWS_LIBS}/versions)
  install(FILES ${FLAMECUBE_WINDOWS_LIBS}/versions DESTINATION licences RENAME versions.txt)
  install(DIRECTORY ${FLAMECUBE_WINDOWS_LIBS}/licences/ DESTINATION licences)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME flamecube)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${FLAMECUBE_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)

# The in-process suite as a Windows program, run under Wine by ctest (the toolchain's emulator),
# the whole binary as one test in a Wine prefix of its own. The process tests run the Windows
# program from the Linux suite instead (FLAMECUBE_WINDOWS_PLAYER there), and these files start the
# player, another program or a shell, or need the X server, libebur128 (timeline's whole-run checks
# render through the audio check's code) or the tools' flash meter (the picture it measures is the
# same on every system); chipcapture's and
# settings' files are POSIX's (umask, links, XDG): tests/windows/ has the Windows file cases.
# GoogleTest from Debian's source of it (googletest), compiled for Windows with the tests.
set(gtest_root /usr/src/googletest/googletest)
add_library(flamecube_gtest STATIC ${gtest_root}/src/gtest-all.cc ${gtest_root}/src/gtest_main.cc)
target_include_directories(flamecube_gtest SYSTEM PUBLIC ${gtest_root}/include PRIVATE ${gtest_root})
target_link_libraries(flamecube_gtest PUBLIC Threads::Threads)
file(GLOB windows_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/support/*.cpp
     ${PROJECT_SOURCE_DIR}/tests/windows/*.cpp)
foreach(posix_only archive crt_captures examples faults layering outputs sdl_host window_run window_process timedemo
        whole_run_outputs xvfb run_audio capture song_asset chipcapture settings windows flashes clips gif timeline
        support/child_process support/xserver support/media)
  list(REMOVE_ITEM windows_test_sources ${PROJECT_SOURCE_DIR}/tests/test_${posix_only}.cpp
       ${PROJECT_SOURCE_DIR}/tests/${posix_only}.cpp)
endforeach()
flamecube_system_sources(windows_test_sources)
add_executable(flamecube_tests ${windows_test_sources})
target_include_directories(flamecube_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(flamecube_tests PRIVATE flamecube_app flamecube_gtest)
target_compile_definitions(flamecube_tests PRIVATE FLAMECUBE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           FLAMECUBE_BINARY="$<TARGET_FILE:flamecube>" FLAMECUBE_MKSONG="")
flamecube_warnings(flamecube_tests)

# The tests' helper that sends a console control event to the Windows program.
add_executable(ctrl_event ${PROJECT_SOURCE_DIR}/tests/windows/helpers/ctrl_event.cpp)
target_link_options(ctrl_event PRIVATE -municode)
flamecube_warnings(ctrl_event)
