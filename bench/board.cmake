# Board view: the time to paint a whole board, and how long animation frames hold the event loop.
if(TARGET zwboard AND NOT ZW_LIBS_ONLY)
  add_executable(board_paint_bench ${CMAKE_CURRENT_LIST_DIR}/board_paint_bench.cpp)
  target_link_libraries(board_paint_bench PRIVATE zwboard)
  set_target_properties(board_paint_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
