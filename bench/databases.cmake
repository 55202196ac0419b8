# Database windows: opening, scrolling and filtering large collections in the list.
if(TARGET zwdatabasesui AND NOT ZW_LIBS_ONLY)
  add_executable(databases_bench ${CMAKE_CURRENT_LIST_DIR}/databases_bench.cpp)
  target_link_libraries(databases_bench PRIVATE zwdatabasesui)
  set_target_properties(databases_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
