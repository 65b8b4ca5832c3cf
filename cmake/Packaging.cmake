# Installed documents beside the programs (manual pages, metainfo, Debian
# copyright and changelog) and the Debian package that CPack builds from
# the same install rules: `cpack -G DEB` in a build directory.
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)

# gzip -n: no name or time stamp, so the same page gives the same bytes.
function(veilpix_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(VEILPIX_DOC_OUT ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${VEILPIX_DOC_OUT})
set(man_pages veilpix veilpix-cli)
set(compressed_docs)
foreach(page IN LISTS man_pages)
  veilpix_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${VEILPIX_DOC_OUT}/${page}.1.gz)
  list(APPEND compressed_docs ${VEILPIX_DOC_OUT}/${page}.1.gz)
  install(FILES ${VEILPIX_DOC_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
veilpix_gzip(${PROJECT_SOURCE_DIR}/docs/debian/changelog ${VEILPIX_DOC_OUT}/changelog.gz)
list(APPEND compressed_docs ${VEILPIX_DOC_OUT}/changelog.gz)
add_custom_target(veilpix_docs ALL DEPENDS ${compressed_docs})

install(FILES ${VEILPIX_DOC_OUT}/changelog.gz docs/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES assets/veilpix.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME org.veilpix.Veilpix.metainfo.xml)

set(CPACK_PACKAGE_NAME veilpix)
set(CPACK_PACKAGE_VENDOR "Veilpix developers")
set(CPACK_PACKAGE_CONTACT "Veilpix developers <maintainers@veilpix.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://veilpix.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt images under a keyword and hide text in them")
set(CPACK_PACKAGE_DESCRIPTION
  "Veilpix protects pictures in two ways: it encrypts the pixels of an image\n"
  "under a keyword, so that the picture turns into noise until it is\n"
  "decrypted with the same keyword, and it hides a line of text in the least\n"
  "significant bits of the image's colours, from where it can be read back or\n"
  "erased. The package holds the desktop application veilpix and the\n"
  "command-line tool veilpix-cli.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation Sans keeps the metrics of the fonts the windows ask for; the
# platform plugins let Qt open a window on the desktop.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
