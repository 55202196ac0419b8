# Automation: a session-bus call that reads the FEN, and a Lua handler per move.
if(TARGET zwmacros AND NOT ZW_LIBS_ONLY)
  add_executable(automation_bench ${CMAKE_CURRENT_LIST_DIR}/automation_bench.cpp)
  target_link_libraries(automation_bench PRIVATE zwmacros zwautomation zwqtapartment)
  set_target_properties(automation_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(automation_bench PRIVATE ZW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
