# shellcheck shell=bash
# The sanitizer settings of every run of the instrumented build (sourced by scripts/test-sanitizers.sh
# and scripts/fuzz.sh): the programs the tests start are instrumented too and inherit them.
#
# Any report fails the program that made it, and so its test or its fuzz run; a leak makes it exit
# with 23.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt and the Firebird client are not instrumented: an allocation of theirs kept for the life of the
# process and reported as leaked at exit goes into lsan.supp, named exactly, never one of
# Quelvano's. use_tls=0: scanning thread-local memory at exit crashes the leak check now and then
# while the Firebird engine's threads end ("Tracer caught signal 11"); what only thread-local
# pointers hold is then named in lsan.supp.
pasta_sanitizadores=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="suppressions=$pasta_sanitizadores/lsan.supp:print_suppressions=0:use_tls=0"
