#!/usr/bin/env bash
# Runs a Windows program under Wine with the settings the tests and the
# screenshots use; CMake runs the cross-built test programs through it.
#   WINEPREFIX  the Wine prefix (default: /tmp/samefold-wine-$UID, made on first use)
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-/tmp/samefold-wine-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
# No prompt to download Mono or Gecko: nothing here uses .NET or the
# browser engine (the help page is drawn by the toolkit's own HTML window).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
exec wine "$@"
