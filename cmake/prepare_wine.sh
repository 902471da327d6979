#!/bin/sh
# SPDX-License-Identifier: MIT
# Prepares the Wine prefix named by WINEPREFIX before any test runs: makes
# it, which the first program in a new one would report on standard error,
# and boots Wine's session there with a server that stays up until a
# minute after its last program ends. A program that finds no server starts
# one, taking 3 to 5 s to boot the session, and the server keeps that
# program's standard error open until it ends: whatever waits for the end
# of that output waits for the server. This one has nothing open but
# /dev/null. Run again while a server is up, it only checks the prefix.
exec </dev/null >/dev/null 2>&1
mkdir -p "$WINEPREFIX" || exit
/usr/lib/wine/wineserver --persistent=60
exec /usr/lib/wine/wine64 wineboot --init
