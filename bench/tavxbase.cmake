# Game-database benchmark: the game object's records stored and searched.
if(TARGET tavxbase AND TARGET gamerecord)
  add_executable(tavxbase_bench ${CMAKE_CURRENT_LIST_DIR}/tavxbase_bench.cpp)
  target_link_libraries(tavxbase_bench PRIVATE tavxbase gamerecord)
  set_target_properties(tavxbase_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
