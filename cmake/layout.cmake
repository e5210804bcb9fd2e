# Where the parts of the system lie once installed (GNU directories under any prefix):
#
#   bin/qpay-admin                        the administration tool
#   libexec/qpay/                         QPAY0002, QPAY0102, QOMNIC, QOMNI (APROGS)
#   share/qpay/data/                      the data sources qpay-admin compiles
#   share/qpay/files/                     the shared system files compiled from them
#   share/man/man1/qpay-admin.1, man7/qpay.7
#
# qpay-admin finds the executables and share/qpay/ relative to its own executable, so an
# installation works under whatever prefix it was put. The build tree is laid out alike around
# build/bin/: links put the sources and the executables where the installed tool looks, so the
# build's qpay-admin finds them by the same rule and no build path is compiled into it.
include(GNUInstallDirs)

set(QPAY_PROGRAMS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qpay)
set(QPAY_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/qpay)
file(RELATIVE_PATH QPAY_PROGRAMS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qpay)
file(RELATIVE_PATH QPAY_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/qpay)

set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/install_layout.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools
  PROPERTIES COMPILE_DEFINITIONS
  "QPAY_PROGRAMS_FROM_BIN=\"${QPAY_PROGRAMS_FROM_BIN}\";QPAY_SHARE_FROM_BIN=\"${QPAY_SHARE_FROM_BIN}\"")
# The version that every executable's --version names.
set_source_files_properties(${CMAKE_SOURCE_DIR}/shell/command_line.cpp
  PROPERTIES COMPILE_DEFINITIONS "QPAY_VERSION=\"${PROJECT_VERSION}\"")

# The build tree's places, relative to build/bin/ as in an installation.
set(QPAY_BUILD_BIN ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
cmake_path(ABSOLUTE_PATH QPAY_PROGRAMS_FROM_BIN BASE_DIRECTORY ${QPAY_BUILD_BIN} NORMALIZE
           OUTPUT_VARIABLE QPAY_BUILD_PROGRAMS)
cmake_path(ABSOLUTE_PATH QPAY_SHARE_FROM_BIN BASE_DIRECTORY ${QPAY_BUILD_BIN} NORMALIZE
           OUTPUT_VARIABLE QPAY_BUILD_SHARE)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${QPAY_BUILD_SHARE} NORMALIZE QPAY_SHARE_INSIDE)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${QPAY_BUILD_PROGRAMS} NORMALIZE QPAY_PROGRAMS_INSIDE)

function(qpay_build_link target link)
  cmake_path(GET link PARENT_PATH parent)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

if(QPAY_SHARE_INSIDE AND QPAY_PROGRAMS_INSIDE)
  qpay_build_link(${CMAKE_SOURCE_DIR}/data ${QPAY_BUILD_SHARE}/data)
  cmake_path(COMPARE ${QPAY_BUILD_PROGRAMS} EQUAL ${QPAY_BUILD_BIN} QPAY_PROGRAMS_IN_BIN)
  if(NOT QPAY_PROGRAMS_IN_BIN)
    qpay_build_link(${QPAY_BUILD_BIN} ${QPAY_BUILD_PROGRAMS})
  endif()
else()
  message(WARNING "The install directories lie outside the prefix (${QPAY_SHARE_FROM_BIN}, "
          "${QPAY_PROGRAMS_FROM_BIN} from bin/): the build tree cannot be laid out alike, and its "
          "qpay-admin needs --data, QPAY_SOURCES and --progs.")
endif()
