# Installs the build into a scratch prefix and checks that the program and
# its manual page land where a user's shell and man(1) look for them.
# Run with -DBUILD_DIR=... -DPREFIX=... -DPROGRAM=... -DMANUAL=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
if(NOT EXISTS "${PREFIX}/bin/${PROGRAM}")
  message(FATAL_ERROR "not installed: bin/${PROGRAM}")
endif()
if(NOT EXISTS "${PREFIX}/share/man/man1/segmatch.1")
  message(FATAL_ERROR "not installed: share/man/man1/segmatch.1")
endif()
file(READ "${MANUAL}" source_page)
file(READ "${PREFIX}/share/man/man1/segmatch.1" installed_page)
if(NOT installed_page STREQUAL source_page)
  message(FATAL_ERROR "share/man/man1/segmatch.1 differs from ${MANUAL}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
