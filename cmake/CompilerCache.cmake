# Compiles through ccache when the machine has it (tools/setup.sh installs it). Its cache lives in
# the user's cache folder, outside the clone, so a fresh clone on the same machine (CI, or a
# developer's next checkout) reuses what an earlier build compiled.
find_program(QUORVALIX_CCACHE ccache)
if(QUORVALIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QUORVALIX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUORVALIX_CCACHE})
endif()
