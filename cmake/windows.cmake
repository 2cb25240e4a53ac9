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
target_link_libraries(flamecube_platform PUBLIC ntdll bcrypt shell32 ole32)
