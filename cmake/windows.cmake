# The Windows launcher, its library and its tests (run under Wine).
include(${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake)
set(KORVAN_SODIUM_DIR "/var/cache/korvan-deps/libsodium-mingw64" CACHE PATH
    "libsodium built for x86_64-w64-mingw32 (scripts/setup.sh makes it)")
if(NOT EXISTS "${KORVAN_SODIUM_DIR}/lib/libsodium.a")
  message(FATAL_ERROR "libsodium for Windows not found in ${KORVAN_SODIUM_DIR}: run scripts/setup.sh")
endif()
add_library(sodium_win STATIC IMPORTED)
set_target_properties(sodium_win PROPERTIES
  IMPORTED_LOCATION "${KORVAN_SODIUM_DIR}/lib/libsodium.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KORVAN_SODIUM_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
set(KORVAN_OPENSSL_DIR "/var/cache/korvan-deps/openssl-mingw64" CACHE PATH
    "OpenSSL's libcrypto built for x86_64-w64-mingw32 (scripts/setup.sh makes it)")
if(NOT EXISTS "${KORVAN_OPENSSL_DIR}/lib/libcrypto.a")
  message(FATAL_ERROR "libcrypto for Windows not found in ${KORVAN_OPENSSL_DIR}: run scripts/setup.sh")
endif()
add_library(crypto_win STATIC IMPORTED)
set_target_properties(crypto_win PROPERTIES
  IMPORTED_LOCATION "${KORVAN_OPENSSL_DIR}/lib/libcrypto.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KORVAN_OPENSSL_DIR}/include")

file(GLOB_RECURSE KORVAN_ALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER KORVAN_ALL_SOURCES EXCLUDE REGEX "/src/core/(main|build_record_data)\\.cpp$")

add_library(korvan STATIC ${KORVAN_ALL_SOURCES})
target_include_directories(korvan PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated
                                         ${CMAKE_SOURCE_DIR}/resources)
target_compile_definitions(korvan PUBLIC UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_compile_options(korvan PRIVATE ${KORVAN_WARNINGS})
target_link_libraries(korvan PUBLIC sodium_win crypto_win gdiplus gdi32 user32 winhttp dwmapi shell32 shlwapi
                                    ole32 uuid kernel32 advapi32)
# Static runtime: the launcher must run from a bare game folder, with no mingw DLLs beside it.
target_link_options(korvan INTERFACE -static -static-libgcc -static-libstdc++)

set(KORVAN_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/launcher.rc)
set(launcher_sources src/core/main.cpp)
if(EXISTS ${KORVAN_RESOURCE_SCRIPT})
  enable_language(RC)
  set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${CMAKE_SOURCE_DIR}/resources")
  list(APPEND launcher_sources ${KORVAN_RESOURCE_SCRIPT})
endif()
# The build record (core/build_record.h) goes into every executable that is
# published as a launcher: the launcher itself and the test stand-ins for it.
add_library(korvan_build_record OBJECT src/core/build_record_data.cpp)
target_include_directories(korvan_build_record PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(korvan_build_record PRIVATE ${KORVAN_WARNINGS})
set(KORVAN_TOOLS_CARRYING_RECORD kt_run_worker kt_record_start)
list(APPEND launcher_sources $<TARGET_OBJECTS:korvan_build_record>)
add_executable(KorvanLauncher WIN32 ${launcher_sources})
target_compile_options(KorvanLauncher PRIVATE ${KORVAN_WARNINGS})
target_link_libraries(KorvanLauncher PRIVATE korvan)
target_link_options(KorvanLauncher PRIVATE -municode)
include(${CMAKE_CURRENT_LIST_DIR}/launcher_shipping.cmake)

# Small Windows programs the integration tests and the demo run under Wine.
# Most stand on their own; the drivers listed here call into the launcher's
# library to run one of its operations in isolation.
set(KORVAN_TOOLS_USING_LIBRARY kt_launch_game kt_news_frame kt_window_host kt_http_get kt_run_worker
                                kt_hash_files kt_save_loop)
file(GLOB KORVAN_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/*.cpp)
foreach(tool_src ${KORVAN_TEST_TOOLS})
  get_filename_component(tool ${tool_src} NAME_WE)
  add_executable(${tool} ${tool_src})
  target_compile_options(${tool} PRIVATE ${KORVAN_WARNINGS})
  target_compile_definitions(${tool} PRIVATE UNICODE _UNICODE NOMINMAX)
  target_link_options(${tool} PRIVATE -municode -static -static-libgcc -static-libstdc++)
  if(tool IN_LIST KORVAN_TOOLS_USING_LIBRARY)
    target_link_libraries(${tool} PRIVATE korvan)
    target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
  if(tool IN_LIST KORVAN_TOOLS_CARRYING_RECORD)
    target_sources(${tool} PRIVATE $<TARGET_OBJECTS:korvan_build_record>)
  endif()
  target_link_libraries(${tool} PRIVATE user32 shell32 gdi32)
endforeach()
# The HTTPS tests put their own certificate authority into the prefix's root store.
if(TARGET kt_trust_root)
  target_link_libraries(kt_trust_root PRIVATE crypt32)
endif()
# The news frame renderer draws the real pictures, so it carries them too.
if(EXISTS ${KORVAN_RESOURCE_SCRIPT})
  target_sources(kt_news_frame PRIVATE ${KORVAN_RESOURCE_SCRIPT})
endif()

# The game client's stand-in for the demo.
add_executable(korvan_stand_in WIN32 ${CMAKE_SOURCE_DIR}/tools/demo/korvan_stand_in.cpp)
target_compile_options(korvan_stand_in PRIVATE ${KORVAN_WARNINGS})
target_compile_definitions(korvan_stand_in PRIVATE UNICODE _UNICODE NOMINMAX)
target_include_directories(korvan_stand_in PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(korvan_stand_in PRIVATE -municode -static -static-libgcc -static-libstdc++)
target_link_libraries(korvan_stand_in PRIVATE user32 shell32)

# Benchmarks are programs that print figures; they never run as tests.
file(GLOB KORVAN_WIN_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*_bench.cpp)
foreach(bench_src ${KORVAN_WIN_BENCHES})
  get_filename_component(bench ${bench_src} NAME_WE)
  add_executable(${bench} ${bench_src})
  if(EXISTS ${KORVAN_RESOURCE_SCRIPT})
    target_sources(${bench} PRIVATE ${KORVAN_RESOURCE_SCRIPT})
  endif()
  target_compile_options(${bench} PRIVATE ${KORVAN_WARNINGS})
  target_link_libraries(${bench} PRIVATE korvan)
  target_include_directories(${bench} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${bench} PRIVATE -municode)
endforeach()

# The start-up benchmark's yardstick: a bare Win32 window of the launcher's
# size, linked with nothing of the launcher's (tests/bench/startup_bench.py).
add_executable(bare_window WIN32 ${CMAKE_SOURCE_DIR}/tests/bench/bare_window.cpp)
target_compile_options(bare_window PRIVATE ${KORVAN_WARNINGS})
target_compile_definitions(bare_window PRIVATE UNICODE _UNICODE NOMINMAX)
target_link_options(bare_window PRIVATE -municode -static -static-libgcc -static-libstdc++)
target_link_libraries(bare_window PRIVATE user32 gdi32)

enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB KORVAN_UNIT_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp ${CMAKE_SOURCE_DIR}/tests/pure/*.cpp)
add_executable(korvan_tests ${KORVAN_UNIT_TESTS} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/gdi_canvas.cpp)
# The embedded pictures too, so drawing tests load the real resources.
if(EXISTS ${KORVAN_RESOURCE_SCRIPT})
  target_sources(korvan_tests PRIVATE ${KORVAN_RESOURCE_SCRIPT})
endif()
target_include_directories(korvan_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(korvan_tests PRIVATE ${KORVAN_WARNINGS})
target_compile_definitions(korvan_tests PRIVATE KORVAN_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(korvan_tests PRIVATE korvan gtest)
# The build record test reads the launcher and a tool built beside it.
add_dependencies(korvan_tests KorvanLauncher kt_http_get)
# Discovery at test time, so building never needs Wine.
gtest_discover_tests(korvan_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT 120)

# Integration tests: Python drives the real executables under Wine and Xvfb.
file(GLOB KORVAN_INTEGRATION_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/integration/test_*.py)
foreach(py ${KORVAN_INTEGRATION_TESTS})
  get_filename_component(name ${py} NAME_WE)
  # Side by side: each file gets a display, Wine prefix and Wine server of its
  # own (with_own_wine.sh), so windows found by name or class, the mouse and
  # keyboard, the single-instance mutex and the trusted certificates are its
  # alone; servers listen on ports of their own (patch_server.free_port). The
  # time-out only catches a hang: a loaded machine may take many times the
  # usual minutes.
  add_test(NAME integration.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/integration/with_own_wine.sh
                   python3 -m unittest -v ${name}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/integration)
  # COST: started before the short unit tests, which fill the cores around them.
  set_tests_properties(integration.${name} PROPERTIES TIMEOUT 5400 COST 1000
    ENVIRONMENT "KORVAN_BUILD_DIR=${CMAKE_BINARY_DIR};KORVAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVAN_HOST_BUILD_DIR=${CMAKE_SOURCE_DIR}/build/host")
endforeach()
# The tests that prove a download's integrity (tampered, short and long
# bodies, cancel, a killed process, files past 4 GiB, chunked updates and
# their resume) run above at the build's KORVAN_TRANSFERS, and again in the
# other mode: one file at a time when the build fetches several, eight at
# once when it fetches one.
if(KORVAN_TRANSFERS EQUAL 1)
  set(_korvan_other_transfers 8)
else()
  set(_korvan_other_transfers 1)
endif()
foreach(name test_worker_failures test_kill test_nginx_patch test_chunked_update)
  add_test(NAME integration.transfers${_korvan_other_transfers}.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/integration/with_own_wine.sh
                   python3 -m unittest -v ${name}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/integration)
  set_tests_properties(integration.transfers${_korvan_other_transfers}.${name} PROPERTIES TIMEOUT 5400 COST 1000
    ENVIRONMENT "KORVAN_TEST_TRANSFERS=${_korvan_other_transfers};KORVAN_BUILD_DIR=${CMAKE_BINARY_DIR};KORVAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVAN_HOST_BUILD_DIR=${CMAKE_SOURCE_DIR}/build/host")
endforeach()
