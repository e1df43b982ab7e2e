# Native side: the platform-free code, the publishing tool and their tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
# The publishing tool speaks S3 through libcurl, which signs its requests.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=7.87)

add_library(korvan_pure STATIC ${KORVAN_PURE_SOURCES})
target_include_directories(korvan_pure PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(korvan_pure PRIVATE ${KORVAN_WARNINGS})
target_link_libraries(korvan_pure PUBLIC PkgConfig::SODIUM PkgConfig::LIBCRYPTO)

file(GLOB KORVAN_PATCH_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/korvan_patch/*.cpp)
if(KORVAN_PATCH_TOOL_SOURCES)
  add_executable(korvan-patch ${KORVAN_PATCH_TOOL_SOURCES})
  target_compile_options(korvan-patch PRIVATE ${KORVAN_WARNINGS})
  target_link_libraries(korvan-patch PRIVATE korvan_pure PkgConfig::CURL)
endif()

# Native helpers for the integration tests (e.g. signing hand-made manifests).
file(GLOB KORVAN_HOST_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host_tools/*.cpp)
foreach(tool_src ${KORVAN_HOST_TEST_TOOLS})
  get_filename_component(tool ${tool_src} NAME_WE)
  add_executable(${tool} ${tool_src})
  target_compile_options(${tool} PRIVATE ${KORVAN_WARNINGS})
  target_link_libraries(${tool} PRIVATE korvan_pure)
endforeach()

file(GLOB KORVAN_HOST_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host_bench/*_bench.cpp)
foreach(bench_src ${KORVAN_HOST_BENCHES})
  get_filename_component(bench ${bench_src} NAME_WE)
  add_executable(${bench} ${bench_src})
  target_compile_options(${bench} PRIVATE ${KORVAN_WARNINGS})
  target_link_libraries(${bench} PRIVATE korvan_pure)
endforeach()

# The start-up benchmark's watch on the X display (tests/bench/startup_bench.py).
find_package(X11)
if(X11_FOUND AND X11_Xdamage_FOUND)
  add_executable(first_frame_watch ${CMAKE_SOURCE_DIR}/tests/host_bench/first_frame_watch.cpp)
  target_compile_options(first_frame_watch PRIVATE ${KORVAN_WARNINGS})
  target_include_directories(first_frame_watch PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(first_frame_watch PRIVATE ${X11_LIBRARIES} ${X11_Xdamage_LIB})
endif()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB KORVAN_HOST_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/pure/*.cpp ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)
# The tool's decisions that are functions of their input alone are tested
# directly, beside the tests that run the tool.
add_executable(korvan_host_tests ${KORVAN_HOST_TESTS} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
               ${CMAKE_SOURCE_DIR}/tools/korvan_patch/bucket_history.cpp)
target_include_directories(korvan_host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                           ${CMAKE_SOURCE_DIR}/tools/korvan_patch)
target_compile_options(korvan_host_tests PRIVATE ${KORVAN_WARNINGS})
target_compile_definitions(korvan_host_tests PRIVATE KORVAN_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           KORVAN_HOST_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(korvan_host_tests PRIVATE korvan_pure GTest::gtest)
gtest_discover_tests(korvan_host_tests DISCOVERY_TIMEOUT 60)
include(${CMAKE_CURRENT_LIST_DIR}/release_tests.cmake)
