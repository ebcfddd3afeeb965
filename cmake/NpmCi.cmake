# cmake -DNPM=<npm> -DDIR=<front-end folder> -P NpmCi.cmake
# Runs `npm ci` unless node_modules was installed from the current package-lock.json already
# (npm writes node_modules/.package-lock.json at the end of every install), so a second build tree
# does not wipe the packages that the first one just installed.
set(installed ${DIR}/node_modules/.package-lock.json)
if(EXISTS ${installed} AND NOT ${DIR}/package-lock.json IS_NEWER_THAN ${installed})
  return()
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
