# install: what `cmake --install` puts under the prefix: the program, its manual page, desktop entry,
# AppStream metadata, icons, README and licence. The manual page and the icons are made at build time
# by tools/ from the program's own tables and its compiled-in picture; nothing of the build folder is
# needed at run time.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake)

# The program's names, fixed once: the application id (reverse DNS) names the desktop entry, the
# metadata and the icons, and must never change.
set(FLAMECUBE_APP_ID "org.flamecube.flamecube")
set(FLAMECUBE_RELEASE_DATE "2026-12-24")  # of PROJECT_VERSION
set(FLAMECUBE_MAINTAINER "The flamecube developers <developers@${FLAMECUBE_DOMAIN}>")
set(FLAMECUBE_SCREENSHOT_URL "https://${FLAMECUBE_DOMAIN}/screenshots" CACHE STRING
    "Where the screenshots in docs/ are published, for the AppStream metadata")
# Games and demos go to games/ (Debian's /usr/games, on every user's PATH there); bin/ suits other systems.
set(FLAMECUBE_INSTALL_BINDIR "games" CACHE STRING "Folder under the prefix for the program: games or bin")
set(FLAMECUBE_ICON_SIZES 16 22 24 32 48 64 128 256)  # the PNG icons' sizes

set(data_dir ${CMAKE_BINARY_DIR}/data)
set(man_page ${data_dir}/flamecube.6)
add_custom_command(
  OUTPUT ${man_page}
  COMMAND mkman ${man_page} ${FLAMECUBE_RELEASE_DATE}
  DEPENDS mkman
  COMMENT "Writing the manual page")

set(icon_files ${data_dir}/icons/scalable/apps/${FLAMECUBE_APP_ID}.svg)
foreach(size ${FLAMECUBE_ICON_SIZES})
  list(APPEND icon_files ${data_dir}/icons/${size}x${size}/apps/${FLAMECUBE_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND mkicons ${data_dir}/icons ${FLAMECUBE_APP_ID} ${FLAMECUBE_ICON_SIZES}
  DEPENDS mkicons
  COMMENT "Drawing the icons")
add_custom_target(flamecube_data ALL DEPENDS ${man_page} ${icon_files})

# The screenshots the metadata shows, from docs/, each with its caption; the first is the default.
set(FLAMECUBE_SCREENSHOT_LIST
    "window-object.png|The object scene: a morphing, plasma-textured object in fire"
    "window-picture.png|The picture scene: the logo before it wobbles and melts"
    "window-credits.png|The credits in text mode")
set(FLAMECUBE_SCREENSHOTS "")
set(kind " type=\"default\"")
foreach(entry ${FLAMECUBE_SCREENSHOT_LIST})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 caption)
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  file(READ ${PROJECT_SOURCE_DIR}/docs/${file} header OFFSET 16 LIMIT 8 HEX)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/${file})
  string(SUBSTRING ${header} 0 8 width_hex)
  string(SUBSTRING ${header} 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  string(APPEND FLAMECUBE_SCREENSHOTS
         "    <screenshot${kind}>\n"
         "      <caption>${caption}</caption>\n"
         "      <image type=\"source\" width=\"${width}\" height=\"${height}\">${FLAMECUBE_SCREENSHOT_URL}/${file}</image>\n"
         "    </screenshot>\n")
  set(kind "")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/flamecube.desktop.in ${data_dir}/${FLAMECUBE_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/flamecube.metainfo.xml.in
               ${data_dir}/${FLAMECUBE_APP_ID}.metainfo.xml @ONLY)

install(TARGETS flamecube RUNTIME DESTINATION ${FLAMECUBE_INSTALL_BINDIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${data_dir}/${FLAMECUBE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data_dir}/${FLAMECUBE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${data_dir}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
