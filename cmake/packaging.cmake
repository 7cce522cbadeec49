# Install rules and the packages of `make package`: a Debian package of the
# Linux build and a zip of the Windows build, both named with the project's
# version.
set(SEGMATCH_ZIP_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The segmatch developers")
# The Debian package's Maintainer field: set the real address for a release.
set(SEGMATCH_MAINTAINER "The segmatch developers <segmatch@example.org>"
  CACHE STRING "Name <address> of whoever answers for the packages")
set(CPACK_PACKAGE_CONTACT ${SEGMATCH_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "digests of files and of segmented disk images checked against their hash log")
set(CPACK_STRIP_FILES ON)
# cpack installs what is built and builds nothing itself: left to itself it
# would first build every target, the whole test suite included. make package
# builds what the packages hold.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(WIN32)
  # One folder to unpack: the program, its manual page as plain text, README
  # and LICENSE side by side.
  install(TARGETS segmatch RUNTIME DESTINATION .)
  find_program(SEGMATCH_GROFF groff REQUIRED)
  add_custom_command(OUTPUT segmatch.txt
    COMMAND ${SEGMATCH_GROFF} -man -Tascii -P-cbou ${CMAKE_SOURCE_DIR}/segmatch.1 > segmatch.txt
    DEPENDS ${CMAKE_SOURCE_DIR}/segmatch.1 VERBATIM)
  # The text files in CR LF line ends, as Windows' own editors want them.
  set(zip_texts "")
  foreach(text ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/segmatch.txt)
    get_filename_component(name ${text} NAME)
    add_custom_command(OUTPUT crlf/${name}
      COMMAND ${CMAKE_COMMAND} -DIN=${text} -DOUT=${CMAKE_BINARY_DIR}/crlf/${name} -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
      DEPENDS ${text} ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake VERBATIM)
    list(APPEND zip_texts ${CMAKE_BINARY_DIR}/crlf/${name})
  endforeach()
  add_custom_target(zip_texts ALL DEPENDS ${zip_texts})
  install(FILES ${zip_texts} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${SEGMATCH_ZIP_NAME})
else()
  install(TARGETS segmatch RUNTIME DESTINATION bin)
  # The manual page goes with the program: share/man/man1 under the prefix.
  install(FILES segmatch.1 DESTINATION share/man/man1)
  install(FILES README.md LICENSE DESTINATION share/doc/segmatch)

  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE SEGMATCH_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(SEGMATCH_DEB_NAME ${PROJECT_NAME}_${PROJECT_VERSION}_${SEGMATCH_DEB_ARCH}.deb)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME ${SEGMATCH_DEB_NAME})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "segmatch computes MD5, SHA-1, SHA-256, SHA-384, SHA-512 and CRC-32 digests
for people who image disks as evidence: of every file matching a pattern, of
a disk image captured in numbered segments hashed as one stream and checked
segment by segment against the hash log of the imaging tool, and of synthetic
fill streams.")
  # Debian keeps manual pages compressed: gzip the page in the package's
  # staging tree, so that `cmake --install` still installs it as it is.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/gzip-manual-page.cmake)
endif()
include(CPack)

if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(tests/package)
endif()
