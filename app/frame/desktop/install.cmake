# cmake --install: the staged program folder goes whole to <libdir>/zugwerk (the
# programs find their servers and data beside themselves), the programs are
# linked into <bindir>, and the desktop finds entries, icon and file types.
include(GNUInstallDirs)
set(ZW_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/zugwerk)
install(DIRECTORY ${ZW_STAGE_DIR}/ DESTINATION ${ZW_INSTALL_PROGRAM_DIR} USE_SOURCE_PERMISSIONS
        PATTERN ".generated" EXCLUDE)

set(ZW_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/frame/desktop)
set(zw_programs tavlux96)
foreach(pair "tnx;tools/tournament" "transfol;tools/bookimport" "folprune;tools/optimizer")
  list(GET pair 0 program)
  list(GET pair 1 folder)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    list(APPEND zw_programs ${program})
  endif()
endforeach()
foreach(program ${zw_programs})
  install(FILES ${ZW_DESKTOP_DIR}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Paths from the prefix given at install time (cmake --install --prefix), not at configure time.
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(bindir \"\$ENV{DESTDIR}\${prefix}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    file(RELATIVE_PATH target \"\${prefix}/${CMAKE_INSTALL_BINDIR}\"
         \"\${prefix}/${ZW_INSTALL_PROGRAM_DIR}/${program}\")
    file(CREATE_LINK \"\${target}\" \"\${bindir}/${program}\" SYMBOLIC)
  ")
endforeach()
install(FILES ${ZW_DESKTOP_DIR}/tavlux96.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZW_DESKTOP_DIR}/zugwerk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zugwerk.xml)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
