# Child program started by the process tests.
add_executable(zw_proc_child ${CMAKE_CURRENT_LIST_DIR}/proc_child.cpp)
set_target_properties(zw_proc_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZW_TEST_BIN_DIR})
add_dependencies(platform_tests zw_proc_child)
