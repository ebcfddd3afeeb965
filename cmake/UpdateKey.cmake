# The Ed25519 public key that launcher updates must be signed with, as embedded in the build:
# QUORVALIX_EMBEDDED_UPDATE_KEY. Release builds pass QUORVALIX_UPDATE_PUBLIC_KEY. Development and
# test builds, which leave it empty, make a key pair of their own in the build tree at the first
# configure (with the maintainer tool's own source) and embed its public half; its secret half,
# QUORVALIX_DEV_UPDATE_SECRET_KEY, lets the tests sign updates. No secret key lives in the sources.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

set(QUORVALIX_DEV_UPDATE_SECRET_KEY "")
if(QUORVALIX_UPDATE_PUBLIC_KEY)
  set(QUORVALIX_EMBEDDED_UPDATE_KEY "${QUORVALIX_UPDATE_PUBLIC_KEY}")
else()
  set(key_dir ${CMAKE_BINARY_DIR}/update-key)
  set(secret ${key_dir}/development.secret)
  set(public ${key_dir}/development.public)
  if(NOT EXISTS ${secret} OR NOT EXISTS ${public})
    message(STATUS "Making a development key pair for launcher updates in ${key_dir}")
    file(REMOVE ${secret} ${public})  # half of an interrupted run
    file(MAKE_DIRECTORY ${key_dir})
    try_run(keygen_ran keygen_compiled ${CMAKE_BINARY_DIR}/update-key/tool
      ${CMAKE_SOURCE_DIR}/tools/sign/quorvalix_sign.cpp
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${SODIUM_INCLUDE_DIRS}"
      LINK_LIBRARIES ${SODIUM_LINK_LIBRARIES}
      CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
      COMPILE_OUTPUT_VARIABLE keygen_compile_output
      RUN_OUTPUT_VARIABLE keygen_output
      ARGS keygen ${secret} ${public})
    if(NOT keygen_compiled OR NOT keygen_ran EQUAL 0)
      message(FATAL_ERROR "cannot make the development update key pair:\n"
                          "${keygen_compile_output}\n${keygen_output}")
    endif()
  endif()
  file(READ ${public} QUORVALIX_EMBEDDED_UPDATE_KEY)
  string(STRIP "${QUORVALIX_EMBEDDED_UPDATE_KEY}" QUORVALIX_EMBEDDED_UPDATE_KEY)
  set(QUORVALIX_DEV_UPDATE_SECRET_KEY ${secret})
endif()

# The maintainer tool: makes key pairs and signs release executables.
add_executable(quorvalix-sign ${CMAKE_SOURCE_DIR}/tools/sign/quorvalix_sign.cpp)
target_link_libraries(quorvalix-sign PRIVATE PkgConfig::SODIUM)
set_target_properties(quorvalix-sign PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
