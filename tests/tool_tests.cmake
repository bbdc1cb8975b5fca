# Tests of the scene library (linked into the test binary) and of the
# command-line tool, run as a user would run it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
target_link_libraries(cgmtarget_tests PRIVATE cgmtarget_scene PkgConfig::SPNG)

if(TARGET cgmtarget_tool)
  # A library with only one of the plug-in's entry points.
  add_library(cgmtarget_fake_plugin SHARED fake_plugin.c)
  target_include_directories(cgmtarget_fake_plugin PRIVATE ${PROJECT_SOURCE_DIR}/include)

  foreach(case examples errors nothing_written batch plugin standard_output usage preview)
    add_test(NAME tool_${case}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tool_test.sh ${case} $<TARGET_FILE:cgmtarget_tool>
        ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/tool_${case} $<TARGET_FILE:cgmtarget_fake_plugin>)
  endforeach()

  # cmake --install into a fresh prefix, then a host built against it.
  set(install_test_flags "")
  if(CGMTARGET_SANITIZE)
    set(install_test_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME install
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR}/install_test ${CMAKE_C_COMPILER} ${CMAKE_GENERATOR} "${install_test_flags}")
  set_tests_properties(install PROPERTIES TIMEOUT 300)
endif()
