#!/usr/bin/env bash
# Installs the Debian packages of packages.txt (and any named as arguments)
# that are not installed yet. Needs root when something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
wanted=$(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
wanted="$wanted $*"
missing=()
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # No service a package brings (the ssh server the tests start on their
    # own ports) is started by the installation.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' > "$policy"
        chmod 755 "$policy"
        trap 'rm -f "$policy"' EXIT
    fi
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
