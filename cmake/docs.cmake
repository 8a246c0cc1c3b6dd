# The reference documentation of the installed headers (Doxygen, with the
# headers' comments; docs/Doxyfile.in). `overlay_docs` fails on any warning.
find_package(Doxygen)
if(DOXYGEN_FOUND)
  # Shows the headers' comments to Doxygen as documentation comments.
  add_executable(overlay_doxygen_filter EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/docs/doxygen_filter.cpp)
  set_target_properties(overlay_doxygen_filter PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                          ${CMAKE_BINARY_DIR}/docs)
  set(OVERLAY_DOXYGEN_FILTER ${CMAKE_BINARY_DIR}/docs/overlay_doxygen_filter)
  configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(overlay_docs
                    COMMAND Doxygen::doxygen ${CMAKE_BINARY_DIR}/Doxyfile
                    COMMENT "Reference documentation in ${CMAKE_BINARY_DIR}/docs/html" VERBATIM)
  add_dependencies(overlay_docs overlay_doxygen_filter)
endif()
