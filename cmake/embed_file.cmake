# embed_file: writes IN's bytes as `const uint8_t demo::SYMBOL[SIZE]` into OUT; the size must match.
file(SIZE ${IN} actual)
if(NOT actual EQUAL SIZE)
  message(FATAL_ERROR "${IN} holds ${actual} bytes, expected ${SIZE}")
endif()
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from an asset at build time.\n#include <cstdint>\nnamespace demo {\nextern const uint8_t ${SYMBOL}[${SIZE}];\nconst uint8_t ${SYMBOL}[${SIZE}] = {\n${bytes}\n};\n}  // namespace demo\n")
