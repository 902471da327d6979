#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the Windows program's hardening and dependencies from its PE
# headers: ASLR with high entropy (with the relocations it needs), DEP,
# the stack protector, no imported DLL beyond those Windows ships, and a
# minimum Windows version no older than its imports need; and its
# resources: the version's strings, the icon's sizes and the manifest's
# supported Windows versions and execution level.
# Works on the build tree's program and on the stripped one in the zip.
#
# Usage: tests/windows_executable_check.sh EXE [VERSION [NUMBERS]]
# With VERSION, the version resource's strings must name it; with NUMBERS
# (MAJOR.MINOR.PATCH, as CMake splits the project's version), its
# FILEVERSION and PRODUCTVERSION, the numbers Windows compares when it
# replaces a file, must be MAJOR,MINOR,PATCH,0. Needs mingw-w64's
# binutils and icoutils (wrestool, icotool). OBJDUMP, NM and WINDRES name
# mingw-w64's tools if they are not the Debian ones.
set -eu
exe=$1
expected_version=${2:-}
expected_numbers=${3:-}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
nm=${NM:-x86_64-w64-mingw32-nm}
windres=${WINDRES:-x86_64-w64-mingw32-windres}

headers=$("$objdump" -p "$exe")
failures=0
fail() {
    echo "$exe: $*"
    failures=$((failures + 1))
}

# The flags are listed one to a line under each heading's value.
listed_under() {
    printf '%s\n' "$headers" | awk -v heading="$1" '
        $1 == heading { inside = 1; next }
        inside && /^[ \t]/ { sub(/^[ \t]+/, ""); print; next }
        { inside = 0 }'
}
dll_characteristics=$(listed_under DllCharacteristics)
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    printf '%s\n' "$dll_characteristics" | grep -qx "$flag" || fail "$flag is not set"
done
# Without its relocations the loader cannot move the image, whatever the flags say.
if listed_under Characteristics | grep -qx 'relocations stripped'; then
    fail "its relocations are stripped: it cannot be loaded at a random address"
fi

# Windows' own DLLs and the C runtimes that come with it; the toolchain's
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, libssp-0.dll)
# are on no Windows by default.
dlls=$(printf '%s\n' "$headers" | sed -n 's/^[ \t]*DLL Name: //p')
[ -n "$dlls" ] || fail "no imported DLL found in the headers"
for dll in $dlls; do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | advapi32.dll | msvcrt.dll | ntdll.dll | user32.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) fail "imports $dll, which is not part of Windows" ;;
    esac
done

# The oldest Windows the headers admit must have every function imported:
# each function here is the newest of its kind that the toolchain's
# runtimes may import, with the Windows version that brought it (5.2 is
# the first 64-bit Windows, and the linker's default).
imported=$(printf '%s\n' "$headers" | awk '
    /^[ \t]*DLL Name: / { inside = 1; next }
    inside && NF == 0 { inside = 0 }
    inside && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print $NF }')
needed=5.2
needed_by="no import"
for function_version in GetTickCount64:6.0 InitializeConditionVariable:6.0 SleepConditionVariableCS:6.0 \
    WakeConditionVariable:6.0 WakeAllConditionVariable:6.0 InitializeSRWLock:6.0 AcquireSRWLockExclusive:6.0 \
    InitOnceExecuteOnce:6.0 GetSystemTimePreciseAsFileTime:6.2; do
    function=${function_version%:*}
    version=${function_version#*:}
    if printf '%s\n' "$imported" | grep -qx "$function" && [ "${version%.*}${version#*.}" -gt "${needed%.*}${needed#*.}" ]; then
        needed=$version
        needed_by=$function
    fi
done
for field in OSystem Subsystem; do
    [ "$field" = OSystem ] && named="operating system" || named=subsystem
    major=$(printf '%s\n' "$headers" | awk -v name="Major${field}Version" '$1 == name { print $2 }')
    minor=$(printf '%s\n' "$headers" | awk -v name="Minor${field}Version" '$1 == name { print $2 }')
    if [ -z "$major" ] || [ -z "$minor" ]; then
        fail "no Major${field}Version or Minor${field}Version in the headers"
    elif [ "$major" -lt "${needed%.*}" ] || { [ "$major" -eq "${needed%.*}" ] && [ "$minor" -lt "${needed#*.}" ]; }; then
        fail "its $named version is $major.$minor, but it imports $needed_by, which needs Windows $needed"
    fi
done

# With symbols, some function must call the stack protector's handler;
# stripped, libssp's handler shows only by its message, which is linked
# in only when something refers to it.
if "$nm" "$exe" 2>/dev/null | grep -q ' __stack_chk_fail$'; then
    "$objdump" -d "$exe" | grep -q 'call.*<__stack_chk_fail>' || fail "no function checks the stack protector's canary"
elif ! grep -aq 'stack smashing detected' "$exe"; then
    fail "the stack protector is not linked in"
fi

# The version as Explorer's Properties show it: windres writes the
# resource back as the text of a resource script.
resources=$("$windres" --input "$exe" --output-format rc 2>/dev/null || true)
version_value() {
    printf '%s\n' "$resources" | sed -n "s/^ *VALUE \"$1\", \"\\(.*\\)\"\$/\\1/p"
}
for name in ProductName FileDescription FileVersion ProductVersion LegalCopyright OriginalFilename; do
    [ -n "$(version_value "$name")" ] || fail "its version resource has no $name"
done
[ "$(version_value OriginalFilename)" = degreeswapper.exe ] ||
    fail "its version resource's OriginalFilename is '$(version_value OriginalFilename)', not degreeswapper.exe"
if [ -n "$expected_version" ]; then
    for name in FileVersion ProductVersion; do
        [ "$(version_value "$name")" = "$expected_version" ] ||
            fail "its version resource's $name is '$(version_value "$name")', not $expected_version"
    done
fi

if [ -n "$expected_numbers" ]; then
    for name in FILEVERSION PRODUCTVERSION; do
        numbers=$(printf '%s\n' "$resources" | sed -n "s/^ *$name  *\([0-9, ]*\)\$/\1/p" | tr -d ' ')
        [ "$numbers" = "$(echo "$expected_numbers" | tr . ,),0" ] ||
            fail "its version resource's $name is '$numbers', not $(echo "$expected_numbers" | tr . ,),0"
    done
fi

# The icon Explorer shows: one group holding every size it picks from.
icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
if wrestool --extract --type=14 --output="$icon" "$exe" 2>/dev/null && [ -s "$icon" ]; then
    sizes=$(icotool --list "$icon" | sed -n 's/.*--width=\([0-9]*\) --height=\1 .*/\1/p' | sort -n | uniq | tr '\n' ' ')
    [ "$sizes" = "16 24 32 48 256 " ] || fail "its icon's sizes are ${sizes:-none}, not 16 24 32 48 256"
else
    fail "it has no icon group"
fi

# The manifest: every Windows from Vista to 11 supported, run as invoked.
manifest=$(wrestool --extract --raw --type=24 "$exe" 2>/dev/null || true)
[ -n "$manifest" ] || fail "it has no manifest"
for windows_guid in Vista:e2011457-1546-43c5-a5fe-008deee3d3f0 7:35138b9a-5d96-4fbd-8e2d-a2440225f93a \
    8:4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 8.1:1f676c76-80e1-4239-95bb-83d0f6d0da78 \
    10-and-11:8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    printf '%s\n' "$manifest" | grep -q "<supportedOS Id=\"{${windows_guid#*:}}\"/>" ||
        fail "its manifest does not name Windows ${windows_guid%%:*} as supported"
done
printf '%s\n' "$manifest" | grep -q '<requestedExecutionLevel level="asInvoker"' ||
    fail "its manifest does not ask to run asInvoker"
# uiAccess="true" asks for the rights of an accessibility tool: Windows
# starts such a program only when it is signed and in a protected folder
# such as Program Files, so an unzipped copy would not start at all.
if printf '%s\n' "$manifest" | grep -q 'uiAccess="[Tt][Rr][Uu][Ee]"'; then
    fail "its manifest asks for uiAccess, with which an unsigned program outside Program Files does not start"
fi

[ "$failures" -eq 0 ] && echo "$exe: hardened, imports only $(echo $dlls), for Windows $needed or later ($needed_by needs it);" \
    "$(version_value ProductName) $(version_value ProductVersion), icon of ${sizes% } px, manifest for Windows Vista to 11, asInvoker"
[ "$failures" -eq 0 ]
