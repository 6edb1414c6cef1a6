#!/usr/bin/env bash
# Builds and starts a program on the embedded default database, which is made
# with the demo data when it is missing.   scripts/start.sh [Zov_Project7|Zov_Project8|Zov_Project9]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Zov_Project8}
if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
scripts/build.sh
database=${XDG_DATA_HOME:-$HOME/.local/share}/zov/account.sqlite
if [ -z "${ZOV_ACCOUNT_CONFIG:-}" ] && [ ! -f "${XDG_CONFIG_HOME:-$HOME/.config}/zov/account.ini" ] && [ ! -f "$database" ]; then
    build/zov_dbsetup --driver QSQLITE --database "$database" db/schema.sqlite.sql db/demo-data.sql
    echo "Demo database made: $database"
fi
exec "build/$program"
