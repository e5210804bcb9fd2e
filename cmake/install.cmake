# Installing the system (`cmake --install build [--prefix DIR]`) in the layout of
# cmake/layout.cmake, and packaging it as a Debian package (`cpack -G DEB`, `make package`).

install(TARGETS qpay-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS QPAY0002 QPAY0102 QOMNIC QOMNI RUNTIME DESTINATION ${QPAY_PROGRAMS_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${QPAY_SHARE_DIR}/data)

# The shared system files, compiled from the sources by the build's own qpay-admin into the
# build tree's share/qpay/files/, where the build's tool finds them as the installed one does.
file(GLOB_RECURSE QPAY_DATA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(QPAY_SHARED_FILES UTMESSAG.DAT UTILHELP.DAT QPAYHELP.DAT QPAYSCFM.DAT QPAY00PL.DAT)
list(TRANSFORM QPAY_SHARED_FILES PREPEND ${QPAY_BUILD_SHARE}/files/ OUTPUT_VARIABLE shared_outputs)
add_custom_command(OUTPUT ${shared_outputs}
  COMMAND ${CMAKE_COMMAND} -E env --unset=AUSER --unset=AFILES --unset=APROGS --unset=QPAY_SOURCES
          $<TARGET_FILE:qpay-admin> compile ${QPAY_BUILD_SHARE}/files --data ${CMAKE_SOURCE_DIR}/data
  DEPENDS qpay-admin ${QPAY_DATA_SOURCES}
  COMMENT "Compiling the shared system files"
  VERBATIM)
add_custom_target(shared_files ALL DEPENDS ${shared_outputs})
install(FILES ${shared_outputs} DESTINATION ${QPAY_SHARE_DIR}/files)

# The manual pages, with the version filled in, compressed as Debian keeps them.
set(manuals)
foreach(page qpay-admin.1 qpay.7)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND manuals ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(manuals ALL DEPENDS ${manuals})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qpay)

# The Debian package: qpay_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qpay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "payroll set-up and master files for several clerks at character-screen stations")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The set-up and master-file part of a multi-user, keyboard-driven payroll application\n"
    "on an 80x25 character screen: pay types, deduction tables and types, work orders and\n"
    "cost centers, workers' compensation and union codes, the employee file and the set-up\n"
    "lists, kept by payroll clerks at several stations at once under region locks.\n"
    "qpay-admin builds installations (private, or shared by a group of clerks) and\n"
    "inspects and repairs their files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Payroll set-up maintainers <payroll@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
