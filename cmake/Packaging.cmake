# What a sysop gets besides the program and the kit: the man page, the
# README and the examples, and the Debian package of it all.

# Who answers for the package: its Maintainer field and the changelog's
# signature. A packager sets it (-DKALVREX_MAINTAINER="Name <address>"), or
# has it from DEBFULLNAME and DEBEMAIL, which Debian's own tools read.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "Kalvrex developers <kalvrex@kalvrex.invalid>")
endif()
set(KALVREX_MAINTAINER "${maintainer_default}"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

# Debian wants the man page and the changelog compressed, without a name or
# a time stamp in the gzip header, so that two builds give the same bytes.
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${packaging_dir}/kalvrex.1.gz ${packaging_dir}/changelog.gz
  COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/man/kalvrex.1
          ${packaging_dir}/kalvrex.1.gz
  COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${packaging_dir}/changelog ${packaging_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/man/kalvrex.1 ${packaging_dir}/changelog
  VERBATIM)
add_custom_target(kalvrex_docs ALL DEPENDS ${packaging_dir}/kalvrex.1.gz ${packaging_dir}/changelog.gz)

install(FILES ${packaging_dir}/kalvrex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${packaging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}
        USE_SOURCE_PERMISSIONS)
# The cron line and the mailer's hook run it from here: a system may leave
# /usr/share/doc out of what it installs.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/cron/kalvrex-quiet
        DESTINATION ${KALVREX_KIT_INSTALL_DIR})

# scripts/package.sh makes the package from a Release build: cpack -G DEB.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvrex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KALVREX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-echo header processor for bulletin-board sysops")
# Debian shows the long description as it is: lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Kalvrex takes the headers (*.hdr) of files that arrive in file echoes,
writes or extracts their file_id.diz, lists them in files.bbs and packs
them, with a kit of archivers that accept the DOS command lines of rar,
arj, lha, ha, pkzip and pkunzip.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Linked shared libraries (the C++ runtime, zlib) from dpkg-shlibdeps;
# libarchive by name, as the program and the kit open it with dlopen; the
# host tools the kit works over by name; unar where libarchive cannot
# decode a RAR member.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13, arj, zip, unzip, lhasa")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unar")
include(CPack)
