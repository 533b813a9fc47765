# How every build compiles, whichever preset configured it (CMakePresets.json).

# ccache, when the machine has it (CCACHE_DISABLE=1 turns it off for one run), so that rebuilds in
# fresh clones and worktrees reuse earlier compilations. The precompiled headers below are only
# cached with these sloppiness settings (their defines and time stamps are not part of the key).
find_program(QUELVANO_CCACHE ccache)
if(QUELVANO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QUELVANO_CCACHE})
endif()

# lld, when the machine has it (scripts/install-deps.sh installs it): it links a test program about
# three times faster than the system's default linker, and there are about ninety of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUELVANO_LLD)
if(QUELVANO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The headers of Qt and of the standard library that most files include, compiled once per build
# instead of once per file; the tests add GoogleTest's. A build that must show that each file
# includes what it uses turns them off with CMAKE_DISABLE_PRECOMPILE_HEADERS (the package preset).
set(QUELVANO_PRECOMPILADOS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QMap> <QObject> <QString>
    <QStringList> <algorithm> <cstdint> <functional> <memory> <optional> <string> <utility> <vector>)
set(QUELVANO_PRECOMPILADOS_TESTES <QCoreApplication> <QProcess> <QTemporaryDir> <gtest/gtest.h>)

# quelvano_precompila(<target> [TESTES] | [DE <owner>]): <target> gets its own precompiled header
# (TESTES: with the tests' headers too) or uses the one <owner> compiled, which needs the same
# compiler options and no define of <owner> missing in <target>.
function(quelvano_precompila alvo)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTES" "DE" "")
  if(arg_DE)
    target_precompile_headers(${alvo} REUSE_FROM ${arg_DE})
  elseif(arg_TESTES)
    target_precompile_headers(${alvo} PRIVATE ${QUELVANO_PRECOMPILADOS} ${QUELVANO_PRECOMPILADOS_TESTES})
  else()
    target_precompile_headers(${alvo} PRIVATE ${QUELVANO_PRECOMPILADOS})
  endif()
endfunction()
