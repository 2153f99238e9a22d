# `cmake --install`: the three programs into bin/, their manual pages into
# share/man/man1. A program whose target this build does not have (not yet
# written, or left out) is skipped together with its page.
include(GNUInstallDirs)
foreach(program kydoor nitejob kyzm)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
