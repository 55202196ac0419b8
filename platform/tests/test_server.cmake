# Component servers for the component tests; they stay out of the program folder.
add_library(zw_test_server SHARED ${CMAKE_CURRENT_LIST_DIR}/test_server/test_server.cpp)
target_link_libraries(zw_test_server PRIVATE zwplatform)
add_library(zw_test_noentry SHARED ${CMAKE_CURRENT_LIST_DIR}/test_server/no_entry.cpp)
foreach(lib zw_test_server zw_test_noentry)
  set_target_properties(${lib} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ZW_TEST_BIN_DIR})
endforeach()
add_dependencies(platform_tests zw_test_server zw_test_noentry)
target_compile_definitions(platform_tests PRIVATE
  ZW_TEST_SERVER="$<TARGET_FILE:zw_test_server>"
  ZW_TEST_NOENTRY="$<TARGET_FILE:zw_test_noentry>")
