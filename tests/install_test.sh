#!/usr/bin/env bash
# Installs the build into a fresh prefix, then uses the installed tree as a
# user would: a C host built through pkg-config, the same host built through
# find_package(cgmtarget), and the installed tool converting an example.
#   install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR C_COMPILER GENERATOR [EXTRA_FLAGS]
set -euo pipefail

build=$1
source_dir=$2
work=$3
compiler=$4
generator=$5
extra_flags=${6:-}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for file in include/cgmtarget.h bin/cgmtarget share/doc/cgmtarget/scene-format.md share/doc/cgmtarget/rendering.md; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
pc_file=$(find "$prefix" -name cgmtarget.pc)
config_file=$(find "$prefix" -name cgmtargetConfig.cmake)
[ -n "$pc_file" ] && [ -n "$config_file" ] || { echo "no pkg-config file or CMake package" >&2; exit 1; }

echo "== a C host through pkg-config"
export PKG_CONFIG_PATH=$(dirname "$pc_file")
libdir=$(pkg-config --variable=libdir cgmtarget)
read -r -a flags <<<"$(pkg-config --cflags --libs cgmtarget) $extra_flags"
"$compiler" -std=c99 "$source_dir/tests/c_host.c" "${flags[@]}" -Wl,-rpath,"$libdir" -o "$work/c_host"
"$work/c_host"

echo "== the same host through find_package(cgmtarget)"
mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(cgmtarget 0 REQUIRED)
add_executable(c_host "$source_dir/tests/c_host.c")
target_link_libraries(c_host PRIVATE cgmtarget::cgmtarget)
EOF
cmake -S "$work/consumer" -B "$work/consumer/build" -G "$generator" -DCMAKE_C_COMPILER="$compiler" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" \
    -DCMAKE_BUILD_RPATH="$libdir" >"$work/consumer.log"
cmake --build "$work/consumer/build" >>"$work/consumer.log"
"$work/consumer/build/c_host"

echo "== the installed tool finds the installed plug-in"
"$prefix/bin/cgmtarget" draw "$source_dir/examples/bar-chart.json" -o "$work/bar-chart.cgm"
[ -s "$work/bar-chart.cgm" ] || { echo "the installed tool wrote nothing" >&2; exit 1; }
echo "install: passed"
