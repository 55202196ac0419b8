# Game window views: redrawing the moves list when a move is added to a long,
# heavily annotated game.
if(TARGET zwviews AND NOT ZW_LIBS_ONLY)
  add_executable(views_bench ${CMAKE_CURRENT_LIST_DIR}/views_bench.cpp)
  target_link_libraries(views_bench PRIVATE zwviews zwqtapartment)
  target_include_directories(views_bench PRIVATE ${CMAKE_SOURCE_DIR}/app/views/tests)
  set_target_properties(views_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
