# Installation (`cmake --install`) and the Debian packages (`cpack -G DEB`), in two components:
#   servico  package quelvano: the service program and its systemd unit, the cheque registry reader
#            that the programs start (quelvano-ccf, beside them), the operator tools, the
#            environment file, the database scripts and the documentation; Qt Core only
#   janela   package quelvano-janela: the window program and the Qt GUI libraries it needs
# The paths written into the unit follow the install prefix: configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package (scripts/test-package.sh does).

include(GNUInstallDirs)

set(QUELVANO_BIN_DIR ${CMAKE_INSTALL_FULL_BINDIR})
set(QUELVANO_DOC_DIR ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/quelvano)
set(QUELVANO_SHARE_DIR ${CMAKE_INSTALL_DATAROOTDIR}/quelvano)
# /etc for the /usr prefix, <prefix>/etc otherwise.
set(QUELVANO_ENV_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/quelvano)
# systemd also reads units under /usr/local/lib/systemd/system.
set(QUELVANO_UNIT_DIR lib/systemd/system)

set(QUELVANO_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
configure_file(${QUELVANO_PACKAGING_DIR}/quelvano.service.in ${CMAKE_BINARY_DIR}/packaging/quelvano.service
               @ONLY)

# Programs.
install(TARGETS quelvanod quelvano-ccf quelvano-pdv quelvano-sconf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT servico)
install(TARGETS quelvano RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT janela)

# The unit and its environment file; the file holds secrets (the package's postinst gives it to
# the service's group).
install(FILES ${CMAKE_BINARY_DIR}/packaging/quelvano.service DESTINATION ${QUELVANO_UNIT_DIR}
        COMPONENT servico)
get_filename_component(QUELVANO_ENV_DIR ${QUELVANO_ENV_FILE} DIRECTORY)
install(FILES ${QUELVANO_PACKAGING_DIR}/quelvano.default DESTINATION ${QUELVANO_ENV_DIR}
        RENAME quelvano PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT servico)

# The back-office database scripts and the documentation.
install(FILES ${CMAKE_SOURCE_DIR}/db/firebird/schema.sql ${CMAKE_SOURCE_DIR}/db/firebird/demo.sql
              ${CMAKE_SOURCE_DIR}/db/firebird/README.md
        DESTINATION ${QUELVANO_SHARE_DIR}/db/firebird COMPONENT servico)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/db/firebird/create-database.sh
        DESTINATION ${QUELVANO_SHARE_DIR}/db/firebird COMPONENT servico)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelvano
        COMPONENT servico)
file(GLOB QUELVANO_CAPTURAS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${QUELVANO_CAPTURAS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelvano/docs
        COMPONENT servico)

# The unit passes systemd's own check, on a staged installation of the service's component so
# that its ExecStart names a program that is there.
if(BUILD_TESTING)
  add_test(NAME UnidadeSystemd
           COMMAND bash ${QUELVANO_PACKAGING_DIR}/verifica-unidade.sh ${CMAKE_BINARY_DIR}
                   ${QUELVANO_UNIT_DIR}/quelvano.service)
  # 77: systemd-analyze is not installed.
  set_tests_properties(UnidadeSystemd PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelvano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quelvano")
set(CPACK_PACKAGE_CONTACT "Quelvano <quelvano@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL servico janela)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt, mdbtools' libmdb, libsystemd, the C++ run-time) come from
# dpkg-shlibdeps; the Firebird client is loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_SERVICO_PACKAGE_NAME quelvano)
string(CONCAT CPACK_COMPONENT_SERVICO_DESCRIPTION
       "Back-office companion of a point-of-sale network, as a service\n"
       "Answers the request files of the POS terminals (credit consultations, PIN-pad password\n"
       "checks) from the back-office Firebird database. Holds the service program quelvanod and\n"
       "its systemd unit, the cheque registry reader quelvano-ccf, the operator tools quelvano-pdv\n"
       "and quelvano-sconf and the database scripts.")
set(CPACK_DEBIAN_SERVICO_PACKAGE_DEPENDS "libfbclient2, passwd")
# The embedded engine opens a database file of this machine; a Firebird server needs only the client.
set(CPACK_DEBIAN_SERVICO_PACKAGE_RECOMMENDS "firebird3.0-server-core")
# isql-fb, for db/firebird/create-database.sh.
set(CPACK_DEBIAN_SERVICO_PACKAGE_SUGGESTS "firebird3.0-utils")
configure_file(${QUELVANO_PACKAGING_DIR}/debian/conffiles.in ${CMAKE_BINARY_DIR}/packaging/debian/conffiles
               @ONLY)
set(CPACK_DEBIAN_SERVICO_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/debian/conffiles ${QUELVANO_PACKAGING_DIR}/debian/postinst
    ${QUELVANO_PACKAGING_DIR}/debian/prerm ${QUELVANO_PACKAGING_DIR}/debian/postrm)

set(CPACK_DEBIAN_JANELA_PACKAGE_NAME quelvano-janela)
string(CONCAT CPACK_COMPONENT_JANELA_DESCRIPTION
       "Back-office companion of a point-of-sale network, with its window\n"
       "The program quelvano with its window and tray icon, for a desktop; servers install the\n"
       "package quelvano alone.")
# The platform plugins that show a window.
set(CPACK_DEBIAN_JANELA_PACKAGE_DEPENDS "libfbclient2, qt6-qpa-plugins")
# The cheque registry reader that the window program starts (without it, a registry cannot be
# read: the connection fails with a message), the operator tools, the database scripts and the
# documentation.
set(CPACK_DEBIAN_JANELA_PACKAGE_RECOMMENDS "firebird3.0-server-core, quelvano")

include(CPack)
