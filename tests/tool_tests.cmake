# Tests of the tool's libraries (scene files, renderer) and of the
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
# The tile tests make their compressed data with the renderer's libraries.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# command-line tool, run as a user would run it.
add_executable(cgmtarget_tool_tests ${CGMTARGET_TOOL_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/scene_check.cpp)
target_link_libraries(cgmtarget_tool_tests PRIVATE cgmtarget_static cgmtarget_cli cgmtarget_host_driver cgmtarget_scene
  cgmtarget_render cgmtarget_reader cgmtarget_test_support PkgConfig::SPNG PkgConfig::TIFF PkgConfig::JPEG GTest::gtest_main Threads::Threads)
target_compile_definitions(cgmtarget_tool_tests PRIVATE ${CGMTARGET_TEST_DEFINITIONS}
  CGMTARGET_TOOL="$<TARGET_FILE:cgmtarget_tool>")
# The tool's own tests run the built tool.
add_dependencies(cgmtarget_tool_tests cgmtarget_tool)
# Text is drawn with the fonts of the project's own font configuration, not
# with whatever the machine has installed.
set(CGMTARGET_TEST_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu fonts the tests draw text with")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/fonts.conf.in ${CMAKE_CURRENT_BINARY_DIR}/fonts.conf @ONLY)
set(CGMTARGET_TEST_FONTS FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/fonts.conf)
gtest_discover_tests(cgmtarget_tool_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT ${CGMTARGET_TEST_FONTS})

# Rewrites tests/data/render-goldens from the current renderer.
add_custom_target(update-render-goldens
  COMMAND ${CMAKE_COMMAND} -E env CGMTARGET_UPDATE_GOLDENS=1 ${CGMTARGET_TEST_FONTS}
    $<TARGET_FILE:cgmtarget_tool_tests> --gtest_filter=*RenderGolden*
  DEPENDS cgmtarget_tool_tests
  COMMENT "Regenerating the render goldens")

# A library with only one of the plug-in's entry points.
add_library(cgmtarget_fake_plugin SHARED fake_plugin.c)
target_include_directories(cgmtarget_fake_plugin PRIVATE ${PROJECT_SOURCE_DIR}/include)
# A plug-in that writes part of a metafile and then fails.
add_library(cgmtarget_cut_short_plugin SHARED cut_short_plugin.c)
target_include_directories(cgmtarget_cut_short_plugin PRIVATE ${PROJECT_SOURCE_DIR}/include)

foreach(case examples errors nothing_written batch plugin standard_output usage preview profiles standard_input
    render_output messages not_a_metafile problems objects groups outputs streaming)
  add_test(NAME tool_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tool_test.sh ${case} $<TARGET_FILE:cgmtarget_tool>
      ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/tool_${case} $<TARGET_FILE:cgmtarget_fake_plugin>
      $<TARGET_FILE:cgmtarget_cut_short_plugin>)
  set_tests_properties(tool_${case} PROPERTIES ENVIRONMENT ${CGMTARGET_TEST_FONTS})
endforeach()
# Batches on several threads (draw -j), which the ThreadSanitizer build runs.
set_tests_properties(tool_examples tool_batch PROPERTIES LABELS threads)

# cmake --install into a fresh prefix, then a host built against it.
set(install_test_flags "")
if(CGMTARGET_SANITIZE)
  set(install_test_flags "-fsanitize=address,undefined")
endif()
add_test(NAME install
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/install_test ${CMAKE_C_COMPILER} ${CMAKE_GENERATOR} "${install_test_flags}")
set_tests_properties(install PROPERTIES TIMEOUT 300)

# The document converter, when it is built: fidelity against MuPDF's own
# drawing, and the program run as a user would.
if(CGMTARGET_CONVERT_BUILT)
  add_executable(cgmtarget_convert_tests convert_fidelity_test.cpp convert_structures_test.cpp)
  target_link_libraries(cgmtarget_convert_tests PRIVATE cgmtarget_convert_pages cgmtarget_static cgmtarget_host_driver
    cgmtarget_render cgmtarget_reader cgmtarget_test_support GTest::gtest_main Threads::Threads)
  target_compile_definitions(cgmtarget_convert_tests PRIVATE ${CGMTARGET_TEST_DEFINITIONS})
  gtest_discover_tests(cgmtarget_convert_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT ${CGMTARGET_TEST_FONTS})
  add_test(NAME tool_convert
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/convert_test.sh $<TARGET_FILE:cgmtarget_tool>
      ${CMAKE_CURRENT_SOURCE_DIR}/data/convert ${CMAKE_CURRENT_BINARY_DIR}/tool_convert)
  set_tests_properties(tool_convert PROPERTIES ENVIRONMENT ${CGMTARGET_TEST_FONTS} LABELS threads)
endif()
