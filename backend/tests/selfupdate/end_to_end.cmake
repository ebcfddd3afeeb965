# The whole self-update for real: the launcher of this build, driven through WebKitWebDriver, finds
# a newer launcher on a loopback feed, downloads it, verifies it and hands over to it. The newer
# launcher is this same program with a higher version in its manifest, signed with the build
# tree's development key; the release service's build (tools/release-service) makes it where that
# key exists (not in release builds).
if(NOT TARGET quorvalix-launcher-next OR NOT QUORVALIX_TEST_HOOKS)
  return()
endif()

add_test(NAME launcher_self_update
  COMMAND node ${FRONTEND_DIR}/e2e/self-update.e2e.mjs
          $<TARGET_FILE:quorvalix-launcher> $<TARGET_FILE:quorvalix-launcher-next>
          $<TARGET_FILE:quorvalix-sign> ${QUORVALIX_DEV_UPDATE_SECRET_KEY} ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(launcher_self_update PROPERTIES LABELS display TIMEOUT 180)

# The Linux edition installed as players install it: a per-user install updating itself through the
# prompt from the local release service, and the Debian package of this tree refusing the update
# for an ordinary user (that part needs root and installs the package while it runs).
add_test(NAME linux_install_end_to_end
  COMMAND node ${FRONTEND_DIR}/e2e/linux-install.e2e.mjs ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(linux_install_end_to_end PROPERTIES LABELS display TIMEOUT 600 RUN_SERIAL TRUE)
