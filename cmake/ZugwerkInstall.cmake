# cmake --install: the staged program folder goes whole to lib/zugwerk, since the
# programs find their component servers and data beside themselves; bin/ gets a link
# to each program (the documented ones, see docs/CMakeLists.txt).
include(GNUInstallDirs)
set(ZW_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/zugwerk)
install(DIRECTORY ${ZW_STAGE_DIR}/ DESTINATION ${ZW_INSTALL_PROGRAM_DIR} USE_SOURCE_PERMISSIONS)
foreach(program IN LISTS ZW_DOCUMENTED_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  # Evaluated at install time, so that --prefix and DESTDIR count.
  install(CODE "
    set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(RELATIVE_PATH target \"\${bin}\"
         \"\${CMAKE_INSTALL_PREFIX}/${ZW_INSTALL_PROGRAM_DIR}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bin}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${bin}/${program} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${bin}/${program}\" SYMBOLIC)")
endforeach()
