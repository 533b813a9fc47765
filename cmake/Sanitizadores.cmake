# Instrumented builds (scripts/build-sanitize.sh turns both on in one clang build, which the test
# suite's second run and the fuzz runs share):
#   QUELVANO_SANITIZE  everything built with AddressSanitizer and UndefinedBehaviorSanitizer (the
#                      test suite's second run, scripts/test-sanitizers.sh); any undefined
#                      behaviour aborts the program.
#   QUELVANO_FUZZ      the libFuzzer targets of fuzz/ (clang only, scripts/fuzz.sh); the project's
#                      code gets the fuzzer's coverage instrumentation and both sanitizers. The tests
#                      built beside them link no fuzzer and run as usual.
option(QUELVANO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUELVANO_FUZZ "Build the libFuzzer targets (clang)" OFF)

set(QUELVANO_SANITIZADORES -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(QUELVANO_SANITIZE OR QUELVANO_FUZZ)
  add_compile_options(${QUELVANO_SANITIZADORES})
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUELVANO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUELVANO_FUZZ needs clang (CXX=clang++): libFuzzer is part of clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
