# `cmake --install` for the document watcher: the static libraries, the few
# public headers it calls (under include/papyrn_dashboard/, so its includes read
# like ours) and a CMake package that finds its own dependencies.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DASHBOARD_PACKAGE_VERSION ${PROJECT_VERSION})
set(DASHBOARD_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/papyrn_dashboard)
set(DASHBOARD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/papyrn_dashboard)

# The watcher's entry points and only the headers they include, each attached
# to the library that implements it. The consumer test builds against nothing
# else, so a public header that starts to include an internal one breaks it.
function(dashboard_public_headers target)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/src/)
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${CMAKE_SOURCE_DIR}/src FILES ${ARGN})
endfunction()
dashboard_public_headers(dashboard_common common/settings.hpp common/json_text.hpp)
dashboard_public_headers(dashboard_privacy privacy/privacy.hpp)
dashboard_public_headers(dashboard_fields fields/gongmun.hpp)
dashboard_public_headers(dashboard_store store/document_store.hpp)
dashboard_public_headers(dashboard_server server/page_writer.hpp server/http_server.hpp server/server_config.hpp
                         server/state_cleanup.hpp)
# The chat's backends, through which a watcher has its AI analyse documents
# with the chat's conventions, time-out and stop.
dashboard_public_headers(dashboard_chat chat/backends.hpp)

# Every library goes in, since the server links all the others; the exported
# names are the folder names: papyrn_dashboard::store, ::privacy, ::server, ...
set(dashboard_libraries dashboard_common dashboard_platform dashboard_privacy dashboard_fields dashboard_store dashboard_assets
    dashboard_chat dashboard_render dashboard_server)
foreach(lib ${dashboard_libraries})
  string(REGEX REPLACE "^dashboard_" "" short ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${short})
endforeach()

# On Windows the libraries are built with the standard library's POSIX
# semaphores (see CMakeLists.txt), which changes the layout of the stop
# callbacks a caller registers on the tokens it hands to the chat's backends:
# a program built against the package takes the same setting from it.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(lib ${dashboard_libraries})
    target_compile_definitions(${lib} INTERFACE _GLIBCXX_USE_POSIX_SEMAPHORE=1)
  endforeach()
endif()

install(TARGETS ${dashboard_libraries}
        EXPORT papyrn_dashboard_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/papyrn_dashboard
        FILE_SET HEADERS DESTINATION ${DASHBOARD_INCLUDE_DIR}
        INCLUDES DESTINATION ${DASHBOARD_INCLUDE_DIR})
install(EXPORT papyrn_dashboard_targets
        NAMESPACE papyrn_dashboard::
        FILE papyrn_dashboardTargets.cmake
        DESTINATION ${DASHBOARD_CMAKE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/papyrn_dashboardConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/papyrn_dashboardConfig.cmake
                              INSTALL_DESTINATION ${DASHBOARD_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/papyrn_dashboardConfigVersion.cmake
                                 VERSION ${DASHBOARD_PACKAGE_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/papyrn_dashboardConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/papyrn_dashboardConfigVersion.cmake
        DESTINATION ${DASHBOARD_CMAKE_DIR})

# The package as an outside project uses it: install, configure the consumer
# against the prefix alone, build and run it (tests/consumer/). A cross build
# hands its toolchain file and emulator on, so the consumer is built the same
# way and run under the emulator.
if(DASHBOARD_BUILD_TESTS)
  add_test(NAME package_consumer
           COMMAND ${CMAKE_COMMAND}
                   -DDASHBOARD_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DDASHBOARD_BUILD_DIR=${CMAKE_BINARY_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/package-consumer
                   -DGENERATOR=${CMAKE_GENERATOR} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
                   -DCXX_COMPILER=${CMAKE_CXX_COMPILER} "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
                   "-DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
                   -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -DWINDOWS_DEPS=${DASHBOARD_WINDOWS_DEPS}
                   -P ${CMAKE_SOURCE_DIR}/tests/consumer/run.cmake)
  set_tests_properties(package_consumer PROPERTIES TIMEOUT 600)
endif()
