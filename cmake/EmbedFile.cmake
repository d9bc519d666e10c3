# Writes OUTPUT, a C++ source defining `SYMBOL` as a string_view over the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include <string_view>\n"
  "namespace { const unsigned char ${SYMBOL}Bytes[] = {${bytes} 0}; }\n"
  "extern const std::string_view ${SYMBOL}(reinterpret_cast<const char*>(${SYMBOL}Bytes), ${size});\n")
