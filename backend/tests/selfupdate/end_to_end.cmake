# The whole self-update for real: the launcher of this build, driven through WebKitWebDriver, finds
# a newer launcher on a loopback feed, downloads it, verifies it and hands over to it. The newer
# launcher is this same program with a higher version in its manifest, signed with the build
# tree's development key, so the test runs only where that key exists (not in release builds).
if(NOT QUORVALIX_DEV_UPDATE_SECRET_KEY)
  return()
endif()

set(next_dir ${CMAKE_BINARY_DIR}/generated/next-launcher)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FRONTEND_DIR}/package.json)
file(READ ${FRONTEND_DIR}/package.json manifest)
string(JSON version GET "${manifest}" version)
string(REGEX MATCH "^[0-9]+" major "${version}")
math(EXPR major "${major} + 1")
string(JSON manifest SET "${manifest}" version "\"${major}.0.0\"")
file(WRITE ${next_dir}/package.json.new "${manifest}")
file(COPY_FILE ${next_dir}/package.json.new ${next_dir}/package.json ONLY_IF_DIFFERENT)

add_custom_command(
  OUTPUT ${next_dir}/launcherAssets.S ${next_dir}/launcherAssets.cpp
  COMMAND ${CMAKE_COMMAND} -DNAME=launcherAssets -DDIR=${FRONTEND_DIR}/dist
          -DOUT=${next_dir}/launcherAssets -DMANIFEST=${next_dir}/package.json
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFolder.cmake
  DEPENDS ${CMAKE_BINARY_DIR}/launcherAssets.stamp ${CMAKE_SOURCE_DIR}/cmake/EmbedFolder.cmake
          ${next_dir}/package.json
  COMMENT "Embedding the front end with version ${major}.0.0"
  VERBATIM)
set_source_files_properties(${next_dir}/launcherAssets.S PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/launcherAssets.stamp;${next_dir}/package.json")
add_executable(quorvalix-launcher-next ${CMAKE_SOURCE_DIR}/backend/main.cpp
               ${next_dir}/launcherAssets.S ${next_dir}/launcherAssets.cpp)
target_link_libraries(quorvalix-launcher-next PRIVATE quorvalix_shell)
add_dependencies(quorvalix-launcher-next launcherAssets)
set_target_properties(quorvalix-launcher-next PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/next-launcher OUTPUT_NAME quorvalix-launcher)

add_test(NAME launcher_self_update
  COMMAND node ${FRONTEND_DIR}/e2e/self-update.e2e.mjs
          $<TARGET_FILE:quorvalix-launcher> $<TARGET_FILE:quorvalix-launcher-next>
          $<TARGET_FILE:quorvalix-sign> ${QUORVALIX_DEV_UPDATE_SECRET_KEY} ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(launcher_self_update PROPERTIES LABELS display TIMEOUT 180)
