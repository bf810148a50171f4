#!/usr/bin/env bash
# Runs a Windows program under Wine, as the emulator of the Windows build: Wine's own messages
# are off, and its prefix (created on the first start, which takes some seconds) lives in the
# Windows build tree of the program's width unless WINEPREFIX says otherwise. The width is the
# program's own (its PE header), or "--i686" first for a program of Wine's (cmd.exe); 32-bit
# programs run under 32-bit Wine in a 32-bit prefix.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
i686=0
if [ "${1:-}" = "--i686" ]; then
  i686=1
  shift
elif [ -f "${1:-}" ]; then
  # The machine field follows the "PE\0\0" signature, whose offset is at 0x3C; 0x014C is i386.
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
  [ "$machine" = 014c ] && i686=1
fi
export WINEDEBUG=${WINEDEBUG:--all}
# The window system is not needed: no window is ever opened.
unset DISPLAY WAYLAND_DISPLAY
if [ "$i686" -eq 1 ]; then
  export WINEPREFIX=${WINEPREFIX:-$here/build-windows-i686/wine-prefix}
  export WINEARCH=win32
  exec /usr/lib/wine/wine "$@"
fi
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
exec "$wine" "$@"
