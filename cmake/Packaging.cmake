# The Debian package (cpack in the build folder): everything `cmake --install` installs, under
# /usr. dpkg-shlibdeps finds the libraries the programs link; what Qt loads at run time it
# cannot see, so those packages are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Auslastung von Netzwerkanschlüssen per SNMP")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tarnwell misst die Auslastung der Interfaces von Switches und Routern per SNMP v1, v2c und v3, "
       "mit Verlaufsdiagramm, CSV-Export, dem Kommandozeilenwerkzeug tarnwell-cli und dem Prometheus-Exporter "
       "tarnwell-exporter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwell <tarnwell@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG window icon needs Qt's SVG image plugin; Qt's German texts come with the translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
