# The real-world test data lies in shared/data beside the checkout; ZW_SHARED_DATA
# overrides it when the tests run.
cmake_path(SET ZW_SHARED_DATA_DEFAULT NORMALIZE "${CMAKE_SOURCE_DIR}/../shared/data")

# zw_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [SERIAL] [SHARED_DATA])
# Builds a GoogleTest binary into build/tests and registers its cases with CTest.
# Label "lib" marks library tests, which CI also runs under the sanitizers. SERIAL
# cases run while no other test runs (peers that fail on a loaded machine).
# SHARED_DATA tests read that data through zw/testdata/shared_data.h.
function(zw_add_test)
  cmake_parse_arguments(T "SERIAL;SHARED_DATA" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZW_TEST_BIN_DIR})
  # Test code spends its time in the libraries it calls, which keep their own flags; at -O1
  # with line tables a test compiles in about half the time of -O2 -g.
  target_compile_options(${T_NAME} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  target_compile_definitions(${T_NAME} PRIVATE
    ZW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZW_STAGE_DIR="${ZW_STAGE_DIR}"
    ZW_TEST_BIN_DIR="${ZW_TEST_BIN_DIR}")
  if(T_SHARED_DATA)
    target_compile_definitions(${T_NAME} PRIVATE
      ZW_SHARED_DATA_DEFAULT="${ZW_SHARED_DATA_DEFAULT}")
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/testing/include)
  endif()
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  # An empty LABELS value would vanish from the list and shift every property after it.
  if(T_LABELS)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600 RUN_SERIAL ${serial})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600 RUN_SERIAL ${serial})
  endif()
endfunction()

# zw_add_fuzzer(NAME name SOURCES ... LIBS ...): libFuzzer target, clang with ZW_FUZZ only.
function(zw_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZW_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(zw_fuzzers ${F_NAME})
endfunction()
