# layering: the demo's core may reach the host only through the platform boundary header, and the
# platform reaches neither up into the demo nor into the player.
#
# Every include of the core is resolved as the compiler resolves it: a quoted name against the
# including file's folder, then against src/ (the one include folder); an angle-bracket name against
# src/. A name found in src/ must lie in the core itself or be src/platform/platform.h, however the
# path is spelt; any other name must be a header of the C++ standard library (or the compiler's
# intrinsics). So every other
# platform header and every host library (SDL, FFmpeg, AdPlug, libpng, zlib, libebur128, POSIX, ...)
# fails the configure, whatever it is called.

# The C++ standard library's headers and the C library's that it includes.
set(FLAMECUBE_STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
  locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
  ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)

# The compiler's own SIMD intrinsics (the fire's SSE2, AVX2 and wasm SIMD paths, which have a plain
# fallback).
list(APPEND FLAMECUBE_STANDARD_HEADERS xmmintrin.h emmintrin.h pmmintrin.h tmmintrin.h smmintrin.h immintrin.h arm_neon.h
     wasm_simd128.h)

# Fails the configure naming `file` and the directive `line`.
function(flamecube_refuse_include file line why)
  message(FATAL_ERROR "${file}: the demo's core may include only platform/platform.h of the platform and "
                      "the C++ standard library: ${line} (${why})")
endfunction()

# The text of `file` with its line continuations joined and its block comments blanked, as the
# preprocessor sees it before it reads the directives.
function(flamecube_preprocessed_text file out)
  file(READ "${file}" text)
  string(REPLACE "\\\n" "" text "${text}")
  set(plain "")
  while(TRUE)
    string(FIND "${text}" "/*" open)
    if(open EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${open} before)
    math(EXPR rest_at "${open} + 2")
    string(SUBSTRING "${text}" ${rest_at} -1 rest)
    string(FIND "${rest}" "*/" close)
    string(APPEND plain "${before} ")
    if(close EQUAL -1)
      set(text "")
      break()
    endif()
    math(EXPR after_at "${close} + 2")
    string(SUBSTRING "${rest}" ${after_at} -1 text)
  endwhile()
  string(APPEND plain "${text}")
  set(${out} "${plain}" PARENT_SCOPE)
endfunction()

# Checks the directives of one text of `src`, in folder `here`.
function(flamecube_check_directives src here text core include_dir)
  set(boundary "${include_dir}/platform/platform.h")
  # One list entry a line: list separators and brackets (which would hold entries together) go first.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(export[ \t]+)?import[ \t<\"]")
      flamecube_refuse_include("${src}" "${line}" "a module import")
    endif()
    # A directive: '#' or its digraph '%:', then include, include_next or import.
    if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*(include|include_next|import)(.*)$")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_3}" operand)
    if(operand MATCHES "^\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      set(candidates "${here}/${name}" "${include_dir}/${name}")
    elseif(operand MATCHES "^<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      set(candidates "${include_dir}/${name}")
    else()
      flamecube_refuse_include("${src}" "${line}" "a name the check cannot read")
    endif()
    set(found "")
    foreach(candidate ${candidates})
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        get_filename_component(found "${candidate}" REALPATH)
        break()
      endif()
    endforeach()
    if(found)
      string(FIND "${found}" "${core}/" in_core)
      if(NOT in_core EQUAL 0 AND NOT found STREQUAL boundary)
        flamecube_refuse_include("${src}" "${line}" "${found} lies outside the core")
      endif()
    elseif(NOT name IN_LIST FLAMECUBE_STANDARD_HEADERS)
      flamecube_refuse_include("${src}" "${line}" "not a standard library header")
    endif()
  endforeach()
endfunction()

# Checks every source and header below `core`; `include_dir` is the include folder they share.
# Each file is read twice, as written and with its comments blanked, so that neither a comment
# inside a directive nor a comment marker inside a string hides one.
function(flamecube_check_core_includes core include_dir)
  get_filename_component(core "${core}" REALPATH)
  get_filename_component(include_dir "${include_dir}" REALPATH)
  file(GLOB_RECURSE sources "${core}/*")
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp|tpp)$")
      continue()
    endif()
    get_filename_component(here "${src}" DIRECTORY)
    file(READ "${src}" raw)
    string(REPLACE "\\\n" "" raw "${raw}")
    flamecube_check_directives("${src}" "${here}" "${raw}" "${core}" "${include_dir}")
    flamecube_preprocessed_text("${src}" plain)
    flamecube_check_directives("${src}" "${here}" "${plain}" "${core}" "${include_dir}")
  endforeach()
endfunction()

# Fails the configure naming the platform's `file` and the directive `line`.
function(flamecube_refuse_platform_include file line why)
  message(FATAL_ERROR "${file}: the platform may include neither the demo (src/demo) nor the player (src/app): "
                      "${line} (${why})")
endfunction()

# Checks the directives of one text of the platform's `src`, in folder `here`: a name that resolves
# into src/demo or src/app (quoted: against `here`, then `include_dir`; angle brackets: against
# `include_dir`) fails; names outside src/ are the host's libraries and pass.
function(flamecube_check_platform_directives src here text include_dir)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*(include|include_next|import)(.*)$")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_3}" operand)
    if(operand MATCHES "^\"([^\"]+)\"")
      set(candidates "${here}/${CMAKE_MATCH_1}" "${include_dir}/${CMAKE_MATCH_1}")
    elseif(operand MATCHES "^<([^>]+)>")
      set(candidates "${include_dir}/${CMAKE_MATCH_1}")
    else()
      flamecube_refuse_platform_include("${src}" "${line}" "a name the check cannot read")
    endif()
    foreach(candidate ${candidates})
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        get_filename_component(found "${candidate}" REALPATH)
        foreach(upper demo app)
          string(FIND "${found}" "${include_dir}/${upper}/" above)
          if(above EQUAL 0)
            flamecube_refuse_platform_include("${src}" "${line}" "${found} lies in src/${upper}")
          endif()
        endforeach()
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# Checks every source and header below `platform`, read as written and with its comments blanked.
function(flamecube_check_platform_includes platform include_dir)
  get_filename_component(platform "${platform}" REALPATH)
  get_filename_component(include_dir "${include_dir}" REALPATH)
  file(GLOB_RECURSE sources "${platform}/*")
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp|tpp)$")
      continue()
    endif()
    get_filename_component(here "${src}" DIRECTORY)
    file(READ "${src}" raw)
    string(REPLACE "\\\n" "" raw "${raw}")
    flamecube_check_platform_directives("${src}" "${here}" "${raw}" "${include_dir}")
    flamecube_preprocessed_text("${src}" plain)
    flamecube_check_platform_directives("${src}" "${here}" "${plain}" "${include_dir}")
  endforeach()
endfunction()
