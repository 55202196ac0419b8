# Game controller: time spent outside the engine between two engine moves, and
# engine synchronisation of a long game.
if(TARGET zwcontroller AND TARGET relayon AND NOT ZW_LIBS_ONLY)
  add_executable(controller_bench ${CMAKE_CURRENT_LIST_DIR}/controller_bench.cpp)
  target_link_libraries(controller_bench PRIVATE zwcontroller zwqtapartment)
  set_target_properties(controller_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(controller_bench PRIVATE ZW_STAGE_DIR="${ZW_STAGE_DIR}")
  add_dependencies(controller_bench relayon)
endif()
