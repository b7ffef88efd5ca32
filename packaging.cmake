# The Debian package: both programs, the desktop entry, icon and AppStream metadata, the manual
# pages and the bash completion. Installing it grants no capability; `yfstool setup-permissions`
# is the one explicit step for that.
include(GNUInstallDirs)

install(FILES data/yfsflash.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/yfsflash.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/yfsflash.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME net.yfsflash.yfsflash.metainfo.xml)
install(FILES data/completion/yfstool DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages are installed compressed, without a time stamp, so the package builds the same
# every time.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_pages)
foreach(page yfstool.1 yfsflash.1)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page} > ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  list(APPEND man_pages ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yfsflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the yfsflash developers")
set(CPACK_PACKAGE_CONTACT "yfsflash developers <yfsflash@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for ATAPI CD and DVD drives")
set(CPACK_PACKAGE_DESCRIPTION "yfsflash writes new firmware into the flash ROM of an ATAPI optical drive and
checks the result: it reads YFS and CVT firmware containers, checks that the
firmware fits the drive, writes it with the packet commands of the drive's
chipset family (ALI, MTK to MTK5, CVT) and verifies it.

The package holds the window program yfsflash and the command-line tool
yfstool. It grants no privilege: an administrator runs
'yfstool setup-permissions' to let the members of one group flash drives.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
