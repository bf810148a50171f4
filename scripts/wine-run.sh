#!/usr/bin/env bash
# Runs a Windows program under Wine, as the emulator of the Windows build: Wine's own messages
# are off, and its prefix (created on the first start, which takes some seconds) lives in the
# Windows build tree unless WINEPREFIX says otherwise.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# The window system is not needed: no window is ever opened.
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
exec "$wine" "$@"
