# Game-database benchmark: adds and header searches over a large database.
if(TARGET tavxbase_testsupport)
  add_executable(tavxbase_bench ${CMAKE_CURRENT_LIST_DIR}/tavxbase_bench.cpp)
  target_link_libraries(tavxbase_bench PRIVATE tavxbase tavxbase_testsupport)
  set_target_properties(tavxbase_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
