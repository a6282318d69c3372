# Writes the bytes of INPUT as a C++ array NAME into the header OUTPUT:
#   cmake -DINPUT=file.bin -DOUTPUT=file.h -DNAME=symbol -P embed.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n#pragma once\n#include <cstdint>\n"
  "constexpr uint8_t ${NAME}[] = {${bytes}};\n")
