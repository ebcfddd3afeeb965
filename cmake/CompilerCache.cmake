# Compiles through ccache when the machine has it (tools/setup.sh installs it). Its cache lives in
# the user's cache folder, outside the clone, so a fresh clone on the same machine (CI, or a
# developer's next checkout) reuses what an earlier build compiled.
#
# Paths under the clone are hashed relative to it (CCACHE_BASEDIR) and the working folder is left
# out of the hash (CCACHE_NOHASHDIR), otherwise every clone in a new folder would miss. The cost:
# debug information names the folder of the build that filled the cache.

# The clone's root, also for the projects configured from a subfolder (the Windows unit tests).
get_filename_component(quorvalix_clone_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(QUORVALIX_CCACHE ccache)
if(QUORVALIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(quorvalix_ccache_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${quorvalix_clone_root}
                                CCACHE_NOHASHDIR=1 ${QUORVALIX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${quorvalix_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${quorvalix_ccache_launcher})
endif()
