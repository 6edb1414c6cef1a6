#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, starts a throwaway
# PostgreSQL cluster, runs every test with CTest, stops the cluster.
#   scripts/test.sh              the plain build in build/
#   scripts/test.sh --sanitize   the AddressSanitizer and UndefinedBehaviorSanitizer
#                                build in build-sanitize/: any report fails the run
# ZOV_TEST_PG_PORT chooses the cluster's port, ZOV_TEST_JOBS how many tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=
if [ "${1:-}" = --sanitize ]; then sanitize=1; fi
if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
if [ -n "$sanitize" ]; then
    scripts/build.sh --sanitize
    build=build-sanitize
else
    scripts/build.sh
    build=build
fi

pgdir=$(mktemp -d /tmp/zov-pg.XXXXXX)
port=${ZOV_TEST_PG_PORT:-55432}
cleanup() { scripts/pg-cluster.sh stop "$pgdir"; }
trap cleanup EXIT
scripts/pg-cluster.sh start "$pgdir" "$port"

export ZOV_TEST_PG_HOST=127.0.0.1 ZOV_TEST_PG_PORT=$port ZOV_TEST_PG_USER=postgres ZOV_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

if [ -z "$sanitize" ]; then
    ctest --test-dir "$build" --output-on-failure -j"${ZOV_TEST_JOBS:-$(nproc)}"
    exit
fi

# Every sanitized process (the tests and the programs they start) writes its
# reports into one folder; the first report ends that process with an error.
reports=$PWD/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
status=0
ctest --test-dir "$build" --output-on-failure -j"${ZOV_TEST_JOBS:-$(nproc)}" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    for f in "$reports"/*; do echo "==== $f"; cat "$f"; done
    echo "The sanitizers reported the faults above." >&2
    exit 1
fi
exit "$status"
