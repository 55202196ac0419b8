# Analysis jobs: time per analysed position spent outside the engine's search.
if(TARGET zwanalysis AND TARGET relayon AND NOT ZW_LIBS_ONLY)
  add_executable(analysis_bench ${CMAKE_CURRENT_LIST_DIR}/analysis_bench.cpp)
  target_link_libraries(analysis_bench PRIVATE zwanalysis zwqtapartment)
  set_target_properties(analysis_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(analysis_bench PRIVATE ZW_STAGE_DIR="${ZW_STAGE_DIR}")
  add_dependencies(analysis_bench relayon)
endif()
