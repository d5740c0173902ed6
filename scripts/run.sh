#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
source "$(dirname "$0")/common.sh"

kn_install_missing
kn_build

exec "$KN_BUILD/bin/kestrovanimbel" "$@"
