# The internet console: a style 12 line to the move on the controller's board,
# and a console that has received 100,000 lines.
if(TARGET zwicsui AND NOT ZW_LIBS_ONLY)
  add_executable(ics_bench ${CMAKE_CURRENT_LIST_DIR}/ics_bench.cpp)
  target_link_libraries(ics_bench PRIVATE zwicsui zwqtapartment)
  set_target_properties(ics_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
