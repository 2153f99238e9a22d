# `cmake --install`: the four programs into bin/, their manual pages into
# share/man/man1.
include(GNUInstallDirs)
install(TARGETS kydoor nitejob kyzm kymon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/kydoor.1 man/nitejob.1 man/kyzm.1 man/kymon.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
