# quenlor_add_unit_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each of its tests becomes a CTest test labelled "unit".
include(CTest)
if(QUENLOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(quenlor_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
  target_compile_definitions(${name} PRIVATE
    QUENLOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUENLOR_BINARY_DIR="${PROJECT_BINARY_DIR}"
    QUENLOR_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  # The test list is read when ctest starts. A Windows test program lists its tests under Wine,
  # whose first start on a busy machine can take well over GoogleTest's default of 5 s: a listing
  # cut off there fails the whole ctest run, not one test.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS unit WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
