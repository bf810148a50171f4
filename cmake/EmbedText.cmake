# Writes the text of INPUT as a C++ raw string literal into OUTPUT, for a file to be compiled in.
file(READ "${INPUT}" text)
string(FIND "${text}" ")zentak_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's closing delimiter")
endif()
file(WRITE "${OUTPUT}.new" "R\"zentak_text(${text})zentak_text\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
