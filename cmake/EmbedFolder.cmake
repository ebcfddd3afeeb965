# cmake -DNAME=<fn> -DDIR=<folder> -DOUT=<base path> [-DMANIFEST=<file>] -P EmbedFolder.cmake
# Writes <OUT>.S, which pulls every file of DIR into the object file with .incbin, and <OUT>.cpp,
# which lists them as an AssetBundle. The files' bytes never pass through CMake's strings.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "nothing to embed in ${DIR}")
endif()

set(asm ".section .rodata\n")
set(decls "")
set(rows "")
set(i 0)
macro(embed_blob symbol file)
  string(APPEND asm ".balign 16\n.global ${symbol}\n${symbol}:\n.incbin \"${file}\"\n"
                    ".global ${symbol}_end\n${symbol}_end:\n")
  string(APPEND decls "extern const unsigned char ${symbol}[];\nextern const unsigned char ${symbol}_end[];\n")
endmacro()
foreach(f IN LISTS files)
  set(sym "${NAME}_${i}")
  embed_blob(${sym} "${DIR}/${f}")
  string(APPEND rows "    {\"/${f}\", {${sym}, static_cast<std::size_t>(${sym}_end - ${sym})}},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(manifest_fn "")
if(MANIFEST)
  embed_blob(${NAME}_manifest "${MANIFEST}")
  set(manifest_fn "std::string_view ${NAME}Manifest() {\n  return {reinterpret_cast<const char*>(${NAME}_manifest),\n          static_cast<std::size_t>(${NAME}_manifest_end - ${NAME}_manifest)};\n}\n")
endif()

# No executable stack for the object that holds the data.
string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")

file(WRITE ${OUT}.S.tmp "${asm}")
file(WRITE ${OUT}.cpp.tmp "// Generated from ${DIR}; do not edit.
#include \"shell/asset_bundle.hpp\"

extern \"C\" {
${decls}}

namespace quorvalix {

const AssetBundle& ${NAME}() {
  static const AssetBundle bundle{{
${rows}  }};
  return bundle;
}

${manifest_fn}
}  // namespace quorvalix
")
# Only touch the outputs when they change, so an unchanged front end relinks nothing.
foreach(ext S cpp)
  file(COPY_FILE ${OUT}.${ext}.tmp ${OUT}.${ext} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}.${ext}.tmp)
endforeach()
