# Tests of the scene library (linked into the test binary) and of the
# command-line tool, run as a user would run it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
target_link_libraries(cgmtarget_tests PRIVATE cgmtarget_scene PkgConfig::SPNG)
