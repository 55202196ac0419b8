# cmake --install: the desktop finds entries, icon and file types.
# The program folder and the links in <bindir> are installed with the other
# programs (cmake/ZugwerkInstall.cmake); here the desktop's share.
include(GNUInstallDirs)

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
endforeach()
install(FILES ${ZW_DESKTOP_DIR}/tavlux96.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZW_DESKTOP_DIR}/zugwerk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zugwerk.xml)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
