# Tests of the shipping build itself. They configure and build the launcher
# in fresh folders with the cross compiler and use the publishing tool of
# this tree; no Wine. They share nothing, so they run side by side, each build
# with KORVAN_JOBS jobs (the test command's count; 2 when run alone). The
# time-out only catches a hang: a build on two busy cores takes many minutes.
file(GLOB KORVAN_RELEASE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/release/test_*.py)
foreach(py ${KORVAN_RELEASE_TESTS})
  get_filename_component(name ${py} NAME_WE)
  add_test(NAME release.${name}
           COMMAND python3 -m unittest -v ${name}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/release)
  set_tests_properties(release.${name} PROPERTIES TIMEOUT 5400 PROCESSORS 2 COST 1000
    ENVIRONMENT "KORVAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVAN_HOST_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
