# Run by `cmake --install`: the desktop entry names the program where this
# installation puts it (the prefix is known only now: --prefix may change it).
set(KOVRA_PROGRAM "${CMAKE_INSTALL_PREFIX}/${KOVRA_BINDIR}/kovra")
file(READ "${KOVRA_DESKTOP_IN}" entry)
string(CONFIGURE "${entry}" entry @ONLY)
file(WRITE "${KOVRA_DESKTOP_OUT}/kovra.desktop" "${entry}")
file(INSTALL "${KOVRA_DESKTOP_OUT}/kovra.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KOVRA_DATADIR}/applications")
