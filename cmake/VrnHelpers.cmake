# vrn_add_test(NAME name SOURCES a_test.cpp ... LIBS lib ...)
# One GoogleTest executable registered with CTest, test by test.
function(vrn_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    VRN_SOURCE_ROOT="${VRN_SOURCE_ROOT}"
    VRN_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
