#!/usr/bin/env bash
# Builds the Debian packages quelvano (the service, the tools, the database scripts) and
# quelvano-janela (the window program) from a Release build with the /usr prefix, without the tests:
#   scripts/build-package.sh     the packages land in build-deb/ (or $QUELVANO_PACKAGE_BUILD_DIR)
# Prints the path of each package.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_PACKAGE_BUILD_DIR:-build-deb}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" >&2
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
realpath "$build_dir"/quelvano_*.deb "$build_dir"/quelvano-janela_*.deb
