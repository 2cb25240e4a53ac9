# libraries: AdPlug's emulator cores and zlib's CRC for the web build, compiled from Debian's source
# packages, which scripts/fetch-sources.sh fetches at the installed versions into FLAMECUBE_DEBIAN_SOURCES.
set(FLAMECUBE_DEBIAN_SOURCES "" CACHE PATH "where scripts/fetch-sources.sh unpacked adplug and zlib")
if(NOT EXISTS "${FLAMECUBE_DEBIAN_SOURCES}/adplug/src/nemuopl.cpp" OR NOT EXISTS "${FLAMECUBE_DEBIAN_SOURCES}/zlib/crc32.c")
  message(FATAL_ERROR "FLAMECUBE_DEBIAN_SOURCES must hold Debian's adplug and zlib sources (scripts/fetch-sources.sh)")
endif()
set(adplug_src ${FLAMECUBE_DEBIAN_SOURCES}/adplug/src)
set(zlib_src ${FLAMECUBE_DEBIAN_SOURCES}/zlib)

# The emulator cores, compiled as Debian compiles the library; their headers as <adplug/...>.
set(adplug_headers opl.h emuopl.h fmopl.h kemuopl.h adlibemu.h nemuopl.h nukedopl.h wemuopl.h woodyopl.h)
foreach(h ${adplug_headers})
  configure_file(${adplug_src}/${h} ${CMAKE_CURRENT_BINARY_DIR}/include/adplug/${h} COPYONLY)
endforeach()
add_library(flamecube_adplug STATIC
  ${adplug_src}/nukedopl.c ${adplug_src}/nemuopl.cpp
  ${adplug_src}/woodyopl.cpp
  ${adplug_src}/fmopl.c ${adplug_src}/emuopl.cpp
  ${adplug_src}/adlibemu.c)
target_include_directories(flamecube_adplug SYSTEM PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/include)
target_include_directories(flamecube_adplug PRIVATE ${adplug_src})
target_compile_options(flamecube_adplug PRIVATE -w)

add_library(flamecube_zlib STATIC ${zlib_src}/crc32.c ${zlib_src}/zutil.c)
target_include_directories(flamecube_zlib SYSTEM PUBLIC ${zlib_src})
target_compile_options(flamecube_zlib PRIVATE -w)
