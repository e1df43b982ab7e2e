# Tests of the shipping build itself. They configure and build the launcher
# in fresh folders with the cross compiler and use the publishing tool of
# this tree; no Wine. One at a time, each build using two cores.
file(GLOB KORVAN_RELEASE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/release/test_*.py)
foreach(py ${KORVAN_RELEASE_TESTS})
  get_filename_component(name ${py} NAME_WE)
  add_test(NAME release.${name}
           COMMAND python3 -m unittest -v ${name}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/release)
  set_tests_properties(release.${name} PROPERTIES TIMEOUT 1200 PROCESSORS 2
    RESOURCE_LOCK korvan_launcher_builds
    ENVIRONMENT "KORVAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVAN_HOST_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
