# What only the Windows tests need, included by CMakeLists.txt in a Windows
# build: the fake tool, the Wine prefix's setup, the end-to-end checks of the
# console server and of papyrn-extract that Linux drives from outside Wine, and
# the tests of the prefix's own iconv.

# fake-tool.exe stands in for claude, codex, Edge and the desktop's opener (the
# watcher's analysis runs the first two).
add_executable(fake-tool tests/windows/fake_tool.cpp)
target_link_libraries(fake-tool PRIVATE dashboard_platform shell32)
foreach(module platform chat server app watcher)
  if(TARGET ${module}_tests)
    add_dependencies(${module}_tests fake-tool)
  endif()
endforeach()
if(TARGET app_tests AND TARGET papyrn-dashboard)
  # The resource test reads every program's version information.
  add_dependencies(app_tests papyrn-dashboard papyrn-dashboard-server papyrn-dashboard-sample papyrn-extract papyrn
                   papyrn-background)
  target_link_libraries(app_tests PRIVATE version)
endif()

# The recording opener that the prefix's file and URL handlers name: a copy of
# the fake tool that logs what it was asked to open where its caller says.
add_custom_command(TARGET fake-tool POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:fake-tool> ${CMAKE_BINARY_DIR}/bin/test-opener.exe
                   VERBATIM)
file(WRITE ${CMAKE_BINARY_DIR}/bin/test-opener.behaviour "log-args-to DASHBOARD_TEST_OPENED_LOG\n")

# Before any test: the build tree's Wine prefix exists, its server runs, and
# the recording opener handles the documents' file types, web pages and URLs.
add_test(NAME wine_prefix_setup
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/setup-prefix ${DASHBOARD_WINEPREFIX} ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

# The console server under Wine, driven from Linux over loopback.
add_test(NAME console_server_under_wine
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/console-e2e ${DASHBOARD_WINEPREFIX} ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(console_server_under_wine PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)

# The runner of all of these, scripts/wine-env: exit codes through Wine's kill
# of a lingering exit, and a TERM passed on to the program.
add_test(NAME wine_env_runs_programs_whole
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-env-e2e ${DASHBOARD_WINEPREFIX} ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wine_env_runs_programs_whole PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)

# The fake WebView2 runtime DLL that the window tests register.
add_library(fake-webview2 SHARED tests/windows/fake_webview2.cpp)
target_include_directories(fake-webview2 PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fake-webview2 PRIVATE dashboard_platform ole32)
# No DLL of the toolchain may be needed beside it.
target_link_options(fake-webview2 PRIVATE -static)
set_target_properties(fake-webview2 PROPERTIES PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-webview2)
if(TARGET app_tests)
  add_dependencies(app_tests fake-webview2)
endif()

# papyrn-background.exe as a program: the watcher without a console, a second
# start, the installer's close, the end of the session, refused starts. Its
# message boxes share the desktop with the window tests' ones.
add_executable(background_program_tests tests/windows/background_program_test.cpp)
target_link_libraries(background_program_tests PRIVATE dashboard_test_support GTest::gtest_main)
add_dependencies(background_program_tests papyrn-background papyrn fake-tool)
gtest_discover_tests(background_program_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK desktop)

# papyrn-extract started from the command line with Korean names, under Wine.
add_test(NAME extract_command_line_under_wine
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/extract-e2e ${DASHBOARD_WINEPREFIX} ${CMAKE_BINARY_DIR}/bin
                 ${CMAKE_SOURCE_DIR}/tests/extract/samples ${CMAKE_SOURCE_DIR}/tests/extract/fixtures)
set_tests_properties(extract_command_line_under_wine PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)

# The prefix's own iconv, which poppler's C++ interface converts its text with.
find_path(DASHBOARD_ICONV_INCLUDE iconv.h REQUIRED)
find_library(DASHBOARD_ICONV_LIBRARY iconv REQUIRED)
add_executable(iconv_tests tests/windows/iconv_test.cpp)
target_include_directories(iconv_tests PRIVATE ${DASHBOARD_ICONV_INCLUDE})
target_link_libraries(iconv_tests PRIVATE ${DASHBOARD_ICONV_LIBRARY} GTest::gtest_main)
gtest_discover_tests(iconv_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine_prefix)

# The backend's reading of cmd's messages in the Korean console code page: the
# same test once more in a Korean locale, where Wine's OEM code page is 949 (in
# the suite's own locale it skips itself).
if(TARGET chat_tests)
  add_test(NAME cli_backend_in_code_page_949
           COMMAND chat_tests --gtest_filter=CliBackendTest.KoreanConsoleLinesAreReadInTheConsolesCodePage)
  set_tests_properties(cli_backend_in_code_page_949 PROPERTIES ENVIRONMENT "LC_ALL=ko_KR.UTF-8;LANG=ko_KR.UTF-8"
                       FAIL_REGULAR_EXPRESSION "SKIPPED" FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
endif()

# The installer that scripts/build-windows writes, in a Wine prefix of its own:
# install, the installed server, reinstall and uninstall (skipped when the
# installer has not been built, as in a plain CMake build of this tree).
add_test(NAME installer_under_wine
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/installer-e2e ${CMAKE_BINARY_DIR}/wine-installer
                 ${CMAKE_SOURCE_DIR}/dist/papyrn-dashboard-setup.exe)
set_tests_properties(installer_under_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
