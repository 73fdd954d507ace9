# Run by the install (install(CODE) in src/app): writes the desktop entry and
# the launcher with the paths of this install, then installs them. The
# install prefix is only known now: cmake --install --prefix DIR, or the
# packages' /usr (with DESTDIR pointing at their staging folder), may differ
# from the prefix the tree was configured with.
#
# In: VEYRA_BINDIR, VEYRA_LIBEXECDIR, VEYRA_DATADIR (GNUInstallDirs folders,
# relative to the prefix or absolute), VEYRA_TEMPLATES (the folder of
# veyra.desktop.in and veyra-launch.in), VEYRA_WORK (a build folder for the
# written files).

function(veyra_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(path "${dir}")
  else()
    set(path "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  cmake_path(NORMAL_PATH path)
  string(REGEX REPLACE "(.)/+$" "\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

veyra_installed_path(bindir "${VEYRA_BINDIR}")
veyra_installed_path(libexecdir "${VEYRA_LIBEXECDIR}")
veyra_installed_path(datadir "${VEYRA_DATADIR}")
set(VEYRA_PROGRAM "${bindir}/veyra")
set(VEYRA_LAUNCHER "${libexecdir}/veyra/veyra-launch")

# The paths go into a shell word in double quotes and into the desktop entry's
# Exec key: refuse what either would read as something else.
foreach(path "${VEYRA_PROGRAM}" "${VEYRA_LAUNCHER}")
  if(path MATCHES "[\"$`\\\\%\n\r\t]")
    message(FATAL_ERROR "veyra: the install path '${path}' cannot be named in a desktop entry")
  endif()
endforeach()
set(VEYRA_LAUNCHER_EXEC "${VEYRA_LAUNCHER}")
if(VEYRA_LAUNCHER MATCHES "[ '<>~|&;*?#()]")
  set(VEYRA_LAUNCHER_EXEC "\"${VEYRA_LAUNCHER}\"")
endif()

# One folder per destination, so that installs to several places never share
# a written file.
string(MD5 where "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(work "${VEYRA_WORK}/${where}")
file(MAKE_DIRECTORY "${work}")
foreach(name veyra.desktop veyra-launch)
  file(READ "${VEYRA_TEMPLATES}/${name}.in" template)
  string(CONFIGURE "${template}" text @ONLY)
  file(WRITE "${work}/${name}" "${text}")
endforeach()
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${work}/veyra.desktop")
file(INSTALL DESTINATION "${libexecdir}/veyra" TYPE PROGRAM FILES "${work}/veyra-launch")
