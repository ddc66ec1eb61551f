# Writes OUT: a C++ source that defines `const char* const VAR` holding the text of IN.
file(READ "${IN}" content)
string(FIND "${content}" ")QRVEMBED\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the embedding delimiter")
endif()
file(WRITE "${OUT}" "// Generated from ${IN}\nextern const char* const ${VAR};\nconst char* const ${VAR} = R\"QRVEMBED(${content})QRVEMBED\";\n")
