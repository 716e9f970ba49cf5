#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Fails when a command-line tool loads Qt Widgets; prints what each one loads of Qt.
# Usage: check_tools_ldd.sh <tool executable>...
set -uo pipefail
status=0
for tool in "$@"; do
    libraries=$(ldd "$tool") || { echo "$tool: ldd failed"; status=1; continue; }
    qt=$(grep -o 'libQt6[A-Za-z]*' <<<"$libraries" | sort -u | tr '\n' ' ')
    echo "$(basename "$tool"): ${qt:-no Qt}"
    if grep -q 'libQt6Widgets' <<<"$libraries"; then
        echo "$(basename "$tool") loads Qt Widgets"
        status=1
    fi
done
exit $status
