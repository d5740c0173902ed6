#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. On a machine
# without a display it starts the program under a virtual X server (Xvfb).
# As root it starts the program as the tests do: the web engine, which
# refuses to run as root inside its sandbox, runs without it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

kn_install_missing
kn_build

program="$KN_BUILD/bin/kestrovanimbel"
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting under Xvfb (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$program" "$@"
fi
exec "$program" "$@"
