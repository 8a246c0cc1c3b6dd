# The headers installed for hosts (OVERLAY_PUBLIC_HEADERS, paths relative to
# the source root): every host/ header, the overlay framework (a host that
# adds an overlay type builds on it), the headers of the overlay classes and
# pipeline commands a host makes or asks for, and every header these
# include. A public header may include only headers of the library.
#
# The headers also compile one by one against this set alone (the host
# interfaces against the interfaces alone): `overlay_header_check`.

set(OVERLAY_PUBLIC_HEADER_PATTERNS
    host/*.h
    overlay/*.h
    annotation/*_overlay.h annotation/*_ovl.h
    measure/*_overlay.h measure/histogram.h
    tools/*_overlay.h tools/view_commands.h
    info/im_info_overlay.h info/bitmap_bar.h info/im_info_attribute.h info/fontsize.h
    reference/*_overlay.h reference/*_ovl.h reference/*_line.h reference/crosshair.h
    cad/*_overlay.h
    plugin/plugin_overlay.h plugin/plugin_overlay_container.h plugin/overlay_plugin_api.h
    plugin/com_object.h)

list(TRANSFORM OVERLAY_PUBLIC_HEADER_PATTERNS PREPEND ${CMAKE_SOURCE_DIR}/
     OUTPUT_VARIABLE patterns)
file(GLOB pending RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${patterns})
set(OVERLAY_PUBLIC_HEADERS "")
set(library_folders host ${OVERLAY_FAMILIES})
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST OVERLAY_PUBLIC_HEADERS)
    continue()
  endif()
  list(APPEND OVERLAY_PUBLIC_HEADERS ${header})
  file(STRINGS ${CMAKE_SOURCE_DIR}/${header} include_lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS include_lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    string(REGEX REPLACE "/.*" "" folder "${included}")
    if(NOT folder IN_LIST library_folders OR NOT EXISTS ${CMAKE_SOURCE_DIR}/${included})
      message(FATAL_ERROR "the public header ${header} includes \"${included}\", "
                          "which is not a header of the library")
    endif()
    list(APPEND pending ${included})
  endforeach()
endwhile()
list(SORT OVERLAY_PUBLIC_HEADERS)

# One translation unit per header.
overlay_link_headers(${OVERLAY_LAYER_ROOT}/public ${OVERLAY_PUBLIC_HEADERS})
set(interface_units "")
set(public_units "")
foreach(header IN LISTS OVERLAY_PUBLIC_HEADERS)
  set(unit ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
  string(REGEX REPLACE "^host/" "" name ${header})
  if(name IN_LIST OVERLAY_HOST_INTERFACE_HEADERS)
    list(APPEND interface_units ${unit})
  else()
    list(APPEND public_units ${unit})
  endif()
endforeach()
add_library(overlay_header_check_interfaces OBJECT EXCLUDE_FROM_ALL ${interface_units})
target_link_libraries(overlay_header_check_interfaces PRIVATE overlay_host_interfaces)
add_library(overlay_header_check_public OBJECT EXCLUDE_FROM_ALL ${public_units})
target_include_directories(overlay_header_check_public PRIVATE ${OVERLAY_LAYER_ROOT}/public)
add_custom_target(overlay_header_check)
add_dependencies(overlay_header_check overlay_header_check_interfaces overlay_header_check_public)
