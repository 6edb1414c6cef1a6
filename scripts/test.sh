#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, starts a throwaway
# PostgreSQL cluster, runs every test with CTest, stops the cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
scripts/build.sh

pgdir=$(mktemp -d /tmp/zov-pg.XXXXXX)
port=${ZOV_TEST_PG_PORT:-55432}
cleanup() { scripts/pg-cluster.sh stop "$pgdir"; }
trap cleanup EXIT
scripts/pg-cluster.sh start "$pgdir" "$port"

export ZOV_TEST_PG_HOST=127.0.0.1 ZOV_TEST_PG_PORT=$port ZOV_TEST_PG_USER=postgres ZOV_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir build --output-on-failure -j"$(nproc)"
