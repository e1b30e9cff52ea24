# `cmake --install` and the Debian package: the programs in bin/, the data
# the program reads in share/dxk740r/ (found from bin/ as ../share/dxk740r),
# and the desktop's launcher, file type, icon and manual pages.
include(GNUInstallDirs)
set(DXK_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/dxk740r)

set(DXK_PROGRAMS dxk740r-cli dxk740r-vdrive)
if(DXK_GUI)
  list(PREPEND DXK_PROGRAMS dxk740r)
endif()
install(TARGETS ${DXK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# From the build's copy: it holds the generated parameter help pages too.
install(DIRECTORY ${DXK_BIN_DIR}/dat ${DXK_BIN_DIR}/lng ${DXK_BIN_DIR}/help DESTINATION ${DXK_SHARE_DIR})
# The shipped settings, not the build folder's, which a developer's runs changed.
install(FILES ${CMAKE_SOURCE_DIR}/data/DXK740R.ini DESTINATION ${DXK_SHARE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/dxk740r.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/dxk740r.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/dxk740r-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME dxk740r.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/man/dxk740r-cli.1 ${CMAKE_SOURCE_DIR}/data/man/dxk740r-vdrive.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dxk740r)
set(CPACK_PACKAGE_VENDOR "DXK740R developers")
set(CPACK_PACKAGE_CONTACT "DXK740R developers <dxk740r@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Engineering tool for variable-frequency inverters")
set(CPACK_PACKAGE_DESCRIPTION "Edits, keeps, transfers and compares the parameter tables of variable-frequency\
 inverters over a serial line (RS-232C, RS-485), with a command line program and a virtual drive.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dxk740r)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries come from dpkg-shlibdeps; the tools the file-type
# registration runs are named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info, desktop-file-utils, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
