# book_bench: adds the lines of many games to new books in memory and direct mode.
add_executable(book_bench ${CMAKE_CURRENT_LIST_DIR}/book_bench.cpp)
target_link_libraries(book_bench PRIVATE bookfile)
set_target_properties(book_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
