zw_add_fuzzer(NAME profile_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_file_fuzz.cpp LIBS zwplatform)
