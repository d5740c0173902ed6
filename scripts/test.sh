#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"

kn_install_missing
kn_build

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$KN_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
