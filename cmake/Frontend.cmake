# Builds the front end with npm and Vite, and turns a built folder into an asset bundle that is
# linked into an executable, so that nothing is read from disk at run time.

find_program(NPM npm REQUIRED)
set(FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
# The page contract as the back end generates it, and the committed copy the page imports.
set(PAGE_CONTRACT_BUILT ${CMAKE_BINARY_DIR}/generated/contract.generated.ts)
set(PAGE_CONTRACT ${FRONTEND_DIR}/src/bridge/contract.generated.ts)
# Where this build tree's Vite build of the launcher's page goes.
set(LAUNCHER_PAGE_DIR ${CMAKE_BINARY_DIR}/frontend-dist)

# The settings the page needs reach the Vite build as environment variables.
set(FRONTEND_BUILD_ENV
  "VITE_GAME_RELEASE_REPO=${GameReleaseRepo}"
  "VITE_LAUNCHER_RELEASE_REPO=${LauncherReleaseRepo}"
  "VITE_PRESENCE_ENDPOINT=${QUORVALIX_PRESENCE_ENDPOINT}"
  "VITE_PRESENCE_SCHEME=${QUORVALIX_PRESENCE_SCHEME}"
  "VITE_SOCIAL_LINKS=${QUORVALIX_SOCIAL_LINKS}")

file(GLOB_RECURSE FRONTEND_SOURCES CONFIGURE_DEPENDS
  ${FRONTEND_DIR}/src/*
  ${FRONTEND_DIR}/public/*
  ${FRONTEND_DIR}/shelltest/*)
set(FRONTEND_CONFIG
  ${FRONTEND_DIR}/index.html ${FRONTEND_DIR}/package.json ${FRONTEND_DIR}/vite.config.ts
  ${FRONTEND_DIR}/vite.shelltest.config.ts)
file(GLOB FRONTEND_TSCONFIGS CONFIGURE_DEPENDS ${FRONTEND_DIR}/tsconfig*.json)

# Every build tree of this checkout shares frontend/node_modules: one lock keeps two trees from
# installing packages, or building while the other installs, at the same time.
find_program(FLOCK flock REQUIRED)
set(FRONTEND_LOCK ${FLOCK} ${FRONTEND_DIR}/.frontend-build.lock)

set(FRONTEND_INSTALL_STAMP ${CMAKE_BINARY_DIR}/frontend-npm-ci.stamp)
add_custom_command(
  OUTPUT ${FRONTEND_INSTALL_STAMP}
  COMMAND ${FRONTEND_LOCK} ${CMAKE_COMMAND} -DNPM=${NPM} -DDIR=${FRONTEND_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/NpmCi.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${FRONTEND_INSTALL_STAMP}
  DEPENDS ${FRONTEND_DIR}/package-lock.json ${FRONTEND_DIR}/package.json
  WORKING_DIRECTORY ${FRONTEND_DIR}
  COMMENT "Installing the front end's npm packages"
  VERBATIM)
add_custom_target(frontend_packages DEPENDS ${FRONTEND_INSTALL_STAMP})

# quorvalix_bundle(<name> <npm script> <built folder> [MANIFEST <file>])
# Runs the npm script with Vite's output in <built folder> (a folder of this build tree, so trees
# built with other settings never embed each other's page), then generates <name>.S/.cpp embedding
# every file of it; the function `const AssetBundle& <name>()` returns them. With MANIFEST, the
# file is embedded too and reachable through `<name>Manifest()`.
function(quorvalix_bundle name script built_dir)
  cmake_parse_arguments(PARSE_ARGV 3 B "" "MANIFEST" "")
  set(stamp ${CMAKE_BINARY_DIR}/${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${FRONTEND_LOCK} ${CMAKE_COMMAND} -E env ${FRONTEND_BUILD_ENV}
            ${NPM} run --silent ${script} -- --outDir ${built_dir} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS frontend_packages page_contract ${FRONTEND_DIR}/package-lock.json ${FRONTEND_SOURCES} ${FRONTEND_CONFIG} ${FRONTEND_TSCONFIGS}
    WORKING_DIRECTORY ${FRONTEND_DIR}
    COMMENT "Building the front end (${script})"
    VERBATIM)
  set(out ${CMAKE_BINARY_DIR}/generated/${name})
  add_custom_command(
    OUTPUT ${out}.S ${out}.cpp
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DDIR=${built_dir} -DOUT=${out}
            -DMANIFEST=${B_MANIFEST} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFolder.cmake
    DEPENDS ${stamp} ${CMAKE_SOURCE_DIR}/cmake/EmbedFolder.cmake ${B_MANIFEST}
    COMMENT "Embedding ${built_dir}"
    VERBATIM)
  add_library(${name} STATIC ${out}.S ${out}.cpp)
  target_link_libraries(${name} PUBLIC quorvalix_core)
  set_source_files_properties(${out}.S PROPERTIES OBJECT_DEPENDS ${stamp})
endfunction()
