# Where an install puts each part, from GNUInstallDirs. The folders are
# relative to the install prefix, which is chosen when installing (the
# packages' /usr, cmake --install --prefix), not necessarily the prefix the
# tree was configured with: nothing installed may name a configure-time path.
include(GNUInstallDirs)

# The setup libraries (kelp.so, kelp2.so) are private to the program: they
# live in its own folder under the library folder, never in the binary folder.
set(VEYRA_INSTALL_SETUPDIR ${CMAKE_INSTALL_LIBDIR}/veyra/setup)

# That folder as the installed program sees it from its own folder: relative,
# so that every install prefix works; absolute only when the layout itself
# names absolute folders.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VEYRA_SETUP_FROM_PROGRAM ${CMAKE_INSTALL_FULL_LIBDIR}/veyra/setup)
else()
  file(RELATIVE_PATH VEYRA_SETUP_FROM_PROGRAM /${CMAKE_INSTALL_BINDIR} /${VEYRA_INSTALL_SETUPDIR})
endif()
