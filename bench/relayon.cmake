# Engine adapter latency: the engine's move line to the host, the host's request to the pipe.
if(TARGET relayoncore AND NOT ZW_LIBS_ONLY)
  add_executable(relayon_latency_bench ${CMAKE_CURRENT_LIST_DIR}/relayon_latency_bench.cpp)
  target_link_libraries(relayon_latency_bench PRIVATE relayoncore)
  set_target_properties(relayon_latency_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
