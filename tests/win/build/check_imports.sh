#!/usr/bin/env bash
# check_imports.sh OBJDUMP EXE: the executable is a PE32+ GUI program whose
# import table names only DLLs that every Windows installation has.
set -euo pipefail
objdump=$1 exe=$2
headers=$(LC_ALL=C "$objdump" -p "$exe")
grep -q 'file format pei-x86-64' <<<"$headers" || { echo "not a PE32+ x86-64 image"; exit 1; }
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || { echo "not a GUI program"; exit 1; }
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $dlls
allowed='^(kernel32|user32|gdi32|advapi32|ole32|oleaut32|shell32|comctl32|comdlg32|msvcrt|winmm|gdiplus|shlwapi|version|uuid|rpcrt4|imm32)\.dll$'
bad=$(grep -vE "$allowed" <<<"$dlls" || true)
if [ -n "$bad" ]; then
  echo "unexpected imports:" $bad
  exit 1
fi
