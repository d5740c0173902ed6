#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"

kn_install_missing
kn_build
# Every header and every source of src/ compiles on its own (a unity batch
# hides a missing include); ccache makes it cheap after the first time.
cmake --build "$KN_BUILD" --target kn_header_check kn_source_check --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$KN_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
