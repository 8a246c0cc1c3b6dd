# The reference documentation of the installed headers (Doxygen, with the
# headers' comments; docs/Doxyfile.in). `overlay_docs` fails on any warning.
find_package(Doxygen)
find_package(Python3 COMPONENTS Interpreter)
if(DOXYGEN_FOUND AND Python3_FOUND)
  configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(overlay_docs
                    COMMAND Doxygen::doxygen ${CMAKE_BINARY_DIR}/Doxyfile
                    COMMENT "Reference documentation in ${CMAKE_BINARY_DIR}/docs/html" VERBATIM)
endif()
