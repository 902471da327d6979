#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's folder as the documents give it (its size and gzipped
# size, whole KB of 1,000 bytes, and its number of files) against the
# figures the build measured (web_size.txt, packaging/web/size.cmake).
# Usage: web_figures_check.sh WEB_SIZE_FILE SOURCE_FOLDER
set -euo pipefail

sizes=$1
source_folder=$2

# Prints the value called NAME in the build's figures.
figure() {
    local value
    value=$(sed -n "s/^$1 \([0-9][0-9]*\)$/\1/p" "$sizes")
    [ -n "$value" ] || { echo "$sizes gives no $1" >&2; exit 1; }
    echo "$value"
}

# Prints BYTES in whole KB, rounded to the nearest.
kilobytes() {
    echo $((($1 + 500) / 1000))
}

files=$(figure files)
bytes=$(kilobytes "$(figure bytes)")
gzipped=$(kilobytes "$(figure gzipped)")

failures=0
# Fails unless FILE holds the text STATEMENT; else shows the lines of
# FILE that hold CONTEXT, what it says instead.
expect() {
    local file=$1 statement=$2 context=$3
    if ! grep -qF -- "$statement" "$source_folder/$file"; then
        echo "$file does not give the figures the build measured: expected \"$statement\"; it says:"
        grep -nF -- "$context" "$source_folder/$file" | sed 's/^/    /' || echo "    (nothing with \"$context\")"
        failures=$((failures + 1))
    fi
}

expect README.md "\`build-wasm/web\` ($bytes KB, $gzipped KB gzipped)" "build-wasm/web\` ("
expect NEWS.md "The web page's folder is smaller ($bytes KB, $gzipped KB gzipped, instead of 305 KB" "web page's folder"
expect docs/performance.md "| the page's folder ($files files) | $bytes KB |" "| the page's folder ("
expect docs/performance.md "| the page's folder, gzipped file by file (\`gzip -9n\`) | $gzipped KB |" "| the page's folder, gzipped"

if ((failures > 0)); then
    echo "The build measured $(figure bytes) bytes, $(figure gzipped) gzipped, in $files files ($sizes)."
    exit 1
fi
echo "The documents give the folder's measured figures: $bytes KB, $gzipped KB gzipped, $files files."
