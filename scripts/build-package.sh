#!/usr/bin/env bash
# Builds the Debian packages quelvano (the service, the tools, the database scripts) and
# quelvano-janela (the window program) from the preset "package" of CMakePresets.json (Release, the
# /usr prefix, no tests, no precompiled headers):
#   scripts/build-package.sh     the packages land in build-deb/ (or $QUELVANO_PACKAGE_BUILD_DIR)
# Prints the path of each package.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_PACKAGE_BUILD_DIR:-build-deb}
cmake --preset package -B "$build_dir" >/dev/null
cmake --build "$build_dir" >&2
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
realpath "$build_dir"/quelvano_*.deb "$build_dir"/quelvano-janela_*.deb
