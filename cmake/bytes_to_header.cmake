# cmake -DINPUT=code.bin -DOUTPUT=code.h -DNAMESPACE=ns -DNAME=Name -DSOURCE=x.asm [-DMADE_BY=tool] -P
# Writes the bytes of INPUT as a constexpr array, sixteen a line. MADE_BY
# names what made INPUT from SOURCE for the header's first line (nasm).
if(NOT MADE_BY)
  set(MADE_BY nasm)
endif()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
set(lines "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 32 line)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " line "${line}")
  string(STRIP "${line}" line)
  string(APPEND lines "    ${line}\n")
  math(EXPR at "${at} + 32")
endwhile()
file(WRITE ${OUTPUT}
  "// Generated at build time from ${SOURCE} by ${MADE_BY}; do not edit.\n"
  "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "inline constexpr std::array<uint8_t, ${size}> ${NAME}{\n${lines}};\n\n"
  "}  // namespace ${NAMESPACE}\n")
