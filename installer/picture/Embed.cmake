# Writes the bytes of INPUT as the C++ array DefaultPicture into OUTPUT.
file(READ "${INPUT}" Bytes HEX)
string(LENGTH "${Bytes}" Digits)
math(EXPR Size "${Digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Array "${Bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " Array "${Array}")
file(WRITE "${OUTPUT}" "// Made from installer/picture/DefaultPicture.jpg at build time.\n"
  "#include \"DefaultPicture.h\"\n\n"
  "const uint8_t DefaultPicture[] = {\n  ${Array}\n};\n"
  "const size_t DefaultPictureSize = ${Size};\n")
