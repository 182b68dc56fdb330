# What a sysop gets besides the program and the kit: the man page, the
# README and the examples, and the Debian package of it all.
install(FILES ${PROJECT_SOURCE_DIR}/man/kalvrex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}
        USE_SOURCE_PERMISSIONS)

# scripts/package.sh makes the package from a Release build: cpack -G DEB.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvrex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Kalvrex developers <kalvrex@kalvrex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-echo header processor for bulletin-board sysops")
set(CPACK_PACKAGE_DESCRIPTION
    "Kalvrex takes the headers (*.hdr) of files that arrive in file echoes, writes or
extracts their file_id.diz, lists them in files.bbs and packs them, with a kit
of archivers that accept the DOS command lines of rar, arj, lha, ha, pkzip
and pkunzip.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Shared libraries (libarchive, libdeflate, the C++ runtime) from dpkg-shlibdeps;
# the host tools the kit works over by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "arj, zip, unzip, lhasa")
include(CPack)
