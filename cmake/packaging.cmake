# What `cmake --install` adds around the library and its header: the
# pkg-config file cgmtarget.pc and the CMake package that gives
# find_package(cgmtarget) the target cgmtarget::cgmtarget. Both find the
# installed files relative to where they lie, so an installed tree can be
# moved (and `cmake --install --prefix DIR` works without reconfiguring).
include(CMakePackageConfigHelpers)

set(CGMTARGET_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cgmtarget)
set(CGMTARGET_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The way back from each folder to the prefix, and from the tool to the
# plug-in.
file(RELATIVE_PATH CGMTARGET_PREFIX_FROM_PKGCONFIG /${CGMTARGET_PKGCONFIG_DIR} /)
file(RELATIVE_PATH CGMTARGET_PLUGIN_FROM_TOOL ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
string(REGEX REPLACE "/$" "" CGMTARGET_PREFIX_FROM_PKGCONFIG "${CGMTARGET_PREFIX_FROM_PKGCONFIG}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/cgmtarget.pc.in ${PROJECT_BINARY_DIR}/cgmtarget.pc @ONLY)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/cgmtargetConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cgmtargetConfig.cmake INSTALL_DESTINATION ${CGMTARGET_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cgmtargetConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(TARGETS cgmtarget EXPORT cgmtargetTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT cgmtargetTargets NAMESPACE cgmtarget:: DESTINATION ${CGMTARGET_CMAKE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/cgmtarget.pc DESTINATION ${CGMTARGET_PKGCONFIG_DIR})
install(FILES ${PROJECT_BINARY_DIR}/cgmtargetConfig.cmake ${PROJECT_BINARY_DIR}/cgmtargetConfigVersion.cmake
  DESTINATION ${CGMTARGET_CMAKE_DIR})

# The installed tool loads the plug-in from the installed library folder.
if(TARGET cgmtarget_cli)
  target_compile_definitions(cgmtarget_cli PRIVATE CGMTARGET_PLUGIN_DIR_FROM_TOOL="${CGMTARGET_PLUGIN_FROM_TOOL}")
endif()
