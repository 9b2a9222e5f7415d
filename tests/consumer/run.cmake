# Installs the dashboard from its build into a fresh prefix, builds the consumer
# project against that prefix alone, and runs both of its checks over a fresh
# state directory. Run by CTest as `cmake -D... -P run.cmake` with:
#   DASHBOARD_SOURCE_DIR, DASHBOARD_BUILD_DIR  the dashboard's tree and its build
#   WORK_DIR         wiped, then holds prefix/, build/ and state/
#   GENERATOR, BUILD_TYPE, CXX_COMPILER, CXX_FLAGS, EXE_LINKER_FLAGS
#                    the dashboard build's own, so the archives link
#   TOOLCHAIN_FILE   optional: the cross toolchain the dashboard was built with
#   WINDOWS_DEPS     with it: the library prefix that toolchain builds against
#   EMULATOR         optional: runs the consumer's programs (Wine for a MinGW build)
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
set(state ${WORK_DIR}/state)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${state})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${DASHBOARD_BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# An installed package that names the tree it was built in works only on the
# machine that built it, and may hide headers that were never installed.
file(GLOB_RECURSE package_files ${prefix}/*.cmake)
foreach(file ${package_files})
  file(READ ${file} text)
  foreach(tree ${DASHBOARD_SOURCE_DIR} ${DASHBOARD_BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} refers to ${tree}")
    endif()
  endforeach()
endforeach()

set(configure_args -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
if(TOOLCHAIN_FILE)
  # A cross toolchain looks for packages below its own roots only, so the
  # package is named by its directory.
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DDASHBOARD_WINDOWS_DEPS=${WINDOWS_DEPS}
       -Dpapyrn_dashboard_DIR=${prefix}/lib/cmake/papyrn_dashboard)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure_args} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel COMMAND_ERROR_IS_FATAL ANY)

# Every file the programs may touch lies in the state directory; the defaults
# would land below build/, never beside a real dashboard either.
foreach(pair DASHBOARD_HTML=dashboard.html DASHBOARD_DB=dashboard.db FEEDBACK_CSV=feedback.csv
             CARD_STATUS_CSV=card_status.csv CARD_ASSIGNMENT_CSV=card_assignment.csv
             GROUP_LINKS_CSV=group_links.csv CARD_DEADLINES_CSV=card_deadlines.csv SCHEDULE_CSV=schedule.csv
             CHAT_SETTINGS_FILE=chat_settings.json CHAT_HISTORY_FILE=chat_history.json)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 file)
  set(ENV{PAPYRN_${name}} ${state}/${file})
endforeach()
unset(ENV{PAPYRN_DASHBOARD_PORT})

foreach(program filter_check fields_check watcher_check)
  set(args)
  if(program STREQUAL watcher_check)
    set(args ${state})
  endif()
  set(exe ${build}/${program})
  if(EXISTS ${exe}.exe)
    set(exe ${exe}.exe)
  endif()
  execute_process(COMMAND ${EMULATOR} ${exe} ${args} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
