# Installation and packages.
#
# Components:
#  - runtime: the shared library (liboverlay.so.MAJOR.MINOR);
#  - development: the public headers under include/liboverlay/ in the tree's
#    layout ("host/image_view.h" ...), the CMake package (find_package
#    (liboverlay 0.1) gives liboverlay::overlay) and liboverlay.pc;
#  - viewer: the overlay-viewer program with its example configuration,
#    scripts, icons and images, and the sample plug-in.
# Nothing of the tests, benchmarks or fuzz targets is installed.
# `cpack` makes one Debian package of each component.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OVERLAY_INCLUDE_DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/liboverlay)
set(OVERLAY_CMAKE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/liboverlay)
set(OVERLAY_PKGCONFIG_DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Before 1.0 every minor version may change the interface: the SONAME and
# the CMake package's compatibility follow major.minor.
set(OVERLAY_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set_target_properties(overlay PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${OVERLAY_SOVERSION})
target_include_directories(overlay INTERFACE $<INSTALL_INTERFACE:${OVERLAY_INCLUDE_DESTINATION}>)

install(TARGETS overlay EXPORT liboverlay-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development)

set(header_folders ${OVERLAY_PUBLIC_HEADERS})
list(TRANSFORM header_folders REPLACE "/[^/]*$" "")
list(REMOVE_DUPLICATES header_folders)
foreach(folder IN LISTS header_folders)
  set(headers ${OVERLAY_PUBLIC_HEADERS})
  list(FILTER headers INCLUDE REGEX "^${folder}/")
  list(TRANSFORM headers PREPEND ${CMAKE_SOURCE_DIR}/)
  install(FILES ${headers} DESTINATION ${OVERLAY_INCLUDE_DESTINATION}/${folder}
          COMPONENT development)
endforeach()

install(EXPORT liboverlay-targets NAMESPACE liboverlay:: DESTINATION ${OVERLAY_CMAKE_DESTINATION}
        COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/liboverlay-config.cmake.in
                              ${CMAKE_BINARY_DIR}/liboverlay-config.cmake
                              INSTALL_DESTINATION ${OVERLAY_CMAKE_DESTINATION})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/liboverlay-config-version.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/liboverlay-config.cmake
              ${CMAKE_BINARY_DIR}/liboverlay-config-version.cmake
        DESTINATION ${OVERLAY_CMAKE_DESTINATION} COMPONENT development)

# The pkg-config file finds the prefix from its own place, so the installed
# tree may be moved (a temporary prefix, a package).
file(RELATIVE_PATH OVERLAY_PKGCONFIG_TO_PREFIX /prefix/${OVERLAY_PKGCONFIG_DESTINATION} /prefix)
string(REGEX REPLACE "/$" "" OVERLAY_PKGCONFIG_TO_PREFIX ${OVERLAY_PKGCONFIG_TO_PREFIX})
configure_file(${CMAKE_SOURCE_DIR}/cmake/liboverlay.pc.in ${CMAKE_BINARY_DIR}/liboverlay.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/liboverlay.pc DESTINATION ${OVERLAY_PKGCONFIG_DESTINATION}
        COMPONENT development)

# The viewer finds the library beside its own prefix wherever it lies.
file(RELATIVE_PATH viewer_to_libdir /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
set_target_properties(overlay-viewer PROPERTIES INSTALL_RPATH "$ORIGIN/${viewer_to_libdir}")
install(TARGETS overlay-viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT viewer)
set(OVERLAY_VIEWER_EXAMPLES ${CMAKE_INSTALL_DATADIR}/overlay-viewer/examples)
file(GLOB viewer_example_files ${CMAKE_SOURCE_DIR}/examples/*.script
     ${CMAKE_SOURCE_DIR}/examples/overlay-viewer.conf ${CMAKE_SOURCE_DIR}/examples/*.txt
     ${CMAKE_SOURCE_DIR}/examples/*.dcm)
install(FILES ${viewer_example_files} DESTINATION ${OVERLAY_VIEWER_EXAMPLES} COMPONENT viewer)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/icons ${CMAKE_SOURCE_DIR}/examples/cad
                  ${CMAKE_SOURCE_DIR}/examples/reference-series
        DESTINATION ${OVERLAY_VIEWER_EXAMPLES} COMPONENT viewer PATTERN "*.py" EXCLUDE)
# The sample plug-in lies with the viewer's libraries; its example
# configuration names that folder relative to itself.
set(OVERLAY_VIEWER_PLUGINS ${CMAKE_INSTALL_LIBDIR}/overlay-viewer/plugins)
install(TARGETS sample_cross_plugin LIBRARY DESTINATION ${OVERLAY_VIEWER_PLUGINS} COMPONENT viewer)
file(RELATIVE_PATH examples_to_plugins /prefix/${OVERLAY_VIEWER_EXAMPLES}
     /prefix/${OVERLAY_VIEWER_PLUGINS})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/examples/sample-plugin.conf)
file(READ ${CMAKE_SOURCE_DIR}/examples/sample-plugin.conf plugin_conf)
string(REPLACE "<folder>plugins</folder>" "<folder>${examples_to_plugins}</folder>" plugin_conf
               "${plugin_conf}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/installed/sample-plugin.conf CONTENT "${plugin_conf}"
     @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed/sample-plugin.conf
        DESTINATION ${OVERLAY_VIEWER_EXAMPLES} COMPONENT viewer)

# Debian packages: liboverlay<soversion>, liboverlay-dev and overlay-viewer.
# dpkg-shlibdeps works out the libraries each needs (libc6, libstdc++6,
# zlib1g, libdcmtk17, libcairo2 ...); the viewer also needs the library's
# package and its fonts.
set(CPACK_PACKAGE_NAME liboverlay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Overlays of a medical image viewer")
set(CPACK_PACKAGE_CONTACT "liboverlay developers <liboverlay@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development viewer)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(overlay_runtime_package liboverlay${OVERLAY_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${overlay_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # only the runtime package has a library
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Overlays of a medical image viewer: the shared library\n\
Annotations, measurements with pixel statistics, view tools, image\n\
information text, reference lines, CAD marks and plug-in graphics drawn\n\
over DICOM images, with the host interfaces a viewer implements.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liboverlay-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${overlay_runtime_package} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Overlays of a medical image viewer: development files\n\
Headers, CMake package (liboverlay::overlay) and pkg-config file.")
set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME overlay-viewer)
set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION science)
# dpkg-shlibdeps does not know the library of the runtime package yet.
set(CPACK_DEBIAN_VIEWER_PACKAGE_DEPENDS
    "${overlay_runtime_package} (= ${PROJECT_VERSION}), fonts-dejavu-core")
set(CPACK_COMPONENT_VIEWER_DESCRIPTION
    "Reference viewer of liboverlay\n\
overlay-viewer replays interaction scripts on DICOM images (DCMTK) and\n\
renders the overlays with Cairo into PNG files and stored records.")
include(CPack)
