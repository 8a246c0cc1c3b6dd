# The parts of the library and what each may include.
#
# host/ holds two parts:
#  - the host interfaces: the classes a host implements (view, pipeline,
#    surface, application, stacks, stores ...) and the value types they pass.
#    Header-only; they include nothing but each other.
#  - the host's utilities: the services a host provides beside them (tagged
#    text, stored records, logging, the message router, the clipboard, the
#    key state ...), with their sources. The library carries this stand-in
#    set so a host can use it as it is.
# Each overlay family (overlay/, annotation/ ... plugin/) is a part of its
# own that sees the interfaces, the families' headers and only the
# utilities listed for it below; no part of the library sees viewer/,
# interop/, apps/ or tests/. Every part compiles against include roots of
# its own, made in the build tree of links to the headers it may use, so an
# include of anything else does not compile.
#
# The library target `overlay` must exist. Its own compile options and
# definitions (such as the fuzz build's) apply to every part.

set(OVERLAY_HOST_INTERFACE_HEADERS
    application.h calibration_store.h com_types.h compressed_state.h image_attributes.h
    image_data.h image_display.h image_pipeline.h image_view.h main_window.h
    model_attributes.h pipe_state.h qk_types.h stack.h vector.h view_config_manager.h
    view_container.h view_kinds.h)
# One module per header; application.cpp and view_config_manager.cpp give
# the process-wide objects the interfaces declare and belong to no module.
set(OVERLAY_HOST_UTILITY_MODULES
    attribute_tag attribute_value birads clipboard key_state message_router pipe_commands
    pipe_overlay qk_assert qk_log tagparse um_calculate)

# Which utilities each family may use.
set(overlay_common_utilities qk_assert qk_log tagparse)
set(OVERLAY_UTILITIES_overlay ${overlay_common_utilities} pipe_overlay message_router clipboard)
set(OVERLAY_UTILITIES_annotation ${overlay_common_utilities} pipe_overlay)
set(OVERLAY_UTILITIES_measure ${overlay_common_utilities} pipe_overlay um_calculate)
set(OVERLAY_UTILITIES_tools ${overlay_common_utilities} message_router key_state pipe_commands)
set(OVERLAY_UTILITIES_info ${overlay_common_utilities} message_router attribute_value
    attribute_tag birads)
set(OVERLAY_UTILITIES_reference ${overlay_common_utilities} attribute_value)
set(OVERLAY_UTILITIES_cad ${overlay_common_utilities} pipe_overlay attribute_value)
set(OVERLAY_UTILITIES_plugin ${overlay_common_utilities} pipe_overlay pipe_commands)
set(OVERLAY_FAMILIES overlay annotation measure tools info reference cad plugin)

set(OVERLAY_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
# The links are made afresh at each configure, so a removed header is gone.
file(REMOVE_RECURSE ${OVERLAY_LAYER_ROOT})

# Links `root`/<path> to the source file <path> for each path given
# (relative to the source root).
function(overlay_link_headers root)
  foreach(path IN LISTS ARGN)
    get_filename_component(dir ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
endfunction()

# Every host/ header is either an interface or a utility module.
file(GLOB host_headers RELATIVE ${CMAKE_SOURCE_DIR}/host CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/host/*.h)
foreach(header IN LISTS host_headers)
  string(REGEX REPLACE "\\.h$" "" module ${header})
  if(NOT header IN_LIST OVERLAY_HOST_INTERFACE_HEADERS AND NOT module IN_LIST
                                                           OVERLAY_HOST_UTILITY_MODULES)
    message(FATAL_ERROR "host/${header} is neither a host interface nor a utility module: "
                        "add it to one of the lists in cmake/overlay_layers.cmake")
  endif()
endforeach()

# The interfaces.
set(interface_paths ${OVERLAY_HOST_INTERFACE_HEADERS})
list(TRANSFORM interface_paths PREPEND host/)
overlay_link_headers(${OVERLAY_LAYER_ROOT}/host-interfaces ${interface_paths})
add_library(overlay_host_interfaces INTERFACE)
target_include_directories(overlay_host_interfaces INTERFACE ${OVERLAY_LAYER_ROOT}/host-interfaces)

# The utilities: one include root per module.
foreach(module IN LISTS OVERLAY_HOST_UTILITY_MODULES)
  overlay_link_headers(${OVERLAY_LAYER_ROOT}/host-utility/${module} host/${module}.h)
endforeach()
function(overlay_utility_roots out)
  set(roots "")
  foreach(module IN LISTS ARGN)
    if(NOT module IN_LIST OVERLAY_HOST_UTILITY_MODULES)
      message(FATAL_ERROR "no host utility module named ${module}")
    endif()
    list(APPEND roots ${OVERLAY_LAYER_ROOT}/host-utility/${module})
  endforeach()
  set(${out} ${roots} PARENT_SCOPE)
endfunction()

# A part of the library: an object library whose objects go into `overlay`.
function(overlay_add_part name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:overlay,COMPILE_OPTIONS>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:overlay,COMPILE_DEFINITIONS>)
  target_link_libraries(${name} PRIVATE overlay_host_interfaces)
  target_sources(overlay PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()

file(GLOB utility_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
overlay_add_part(overlay_host_utilities ${utility_sources})
overlay_utility_roots(all_utility_roots ${OVERLAY_HOST_UTILITY_MODULES})
target_include_directories(overlay_host_utilities PRIVATE ${all_utility_roots})

# The families: one include root for all their headers.
set(family_headers "")
foreach(family IN LISTS OVERLAY_FAMILIES)
  file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${family}/*.h ${CMAKE_SOURCE_DIR}/${family}/*.inc)
  list(APPEND family_headers ${headers})
endforeach()
overlay_link_headers(${OVERLAY_LAYER_ROOT}/families ${family_headers})
foreach(family IN LISTS OVERLAY_FAMILIES)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${family}/*.cpp)
  if(NOT sources)
    continue()
  endif()
  overlay_add_part(overlay_${family} ${sources})
  overlay_utility_roots(roots ${OVERLAY_UTILITIES_${family}})
  target_include_directories(overlay_${family} PRIVATE ${OVERLAY_LAYER_ROOT}/families ${roots})
endforeach()
