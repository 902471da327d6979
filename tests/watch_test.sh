#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/watch must find the source tarball of the newest release and its
# signature, and nothing else. uscan --dehs --report reads it against a
# copy of the hosting site's list of releases, as its API gives it, served
# from this machine (loopback only): every file of releases 1.0.0 and 1.0.1
# and of a signed snapshot 1.0.2~dev, whose zips, Linux tarballs, SBOMs and
# ~dev tarball all hold "degreeswapper-" and a version. uscan must report
# 1.0.1 at its tarball's address, and look for its signature at the .asc
# the list gives beside it.
# Usage: watch_test.sh SOURCE_DIR
# Needs uscan (devscripts) and python3.
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
site=https://github.com/degreeswapper/degreeswapper

# Prints every file name of a signed release or snapshot of VERSION, as
# packaging/release/make_release.sh names them.
release_files() { # VERSION
    local v=$1 d=$1-1 file
    for file in "degreeswapper-$v.tar.gz" "degreeswapper_$v.orig.tar.gz" "degreeswapper_$d.debian.tar.xz" \
        "degreeswapper_$d.dsc" "degreeswapper_${d}_amd64.deb" "degreeswapper-$d.src.rpm" \
        "degreeswapper-$d.x86_64.rpm" "degreeswapper-$v-win64.zip" "degreeswapper-$v-web.zip" \
        "degreeswapper-$v-x86_64-linux.tar.gz" "degreeswapper-$v-aarch64-linux.tar.gz"; do
        echo "$file"
        echo "$file.cdx.json"
    done
    echo "degreeswapper_${d}_amd64.buildinfo"
    echo "degreeswapper-$v.tar.gz.asc"
    printf '%s\n' SHA256SUMS SHA256SUMS.asc
    # The project's key goes beside a release only.
    [[ $v == *~dev ]] || echo signing-key.asc
}

# The list of releases, newest first, in the shape of the API's answer
# (pretty-printed, one field a line), each file with its download address.
index=$work/site/repos/degreeswapper/degreeswapper/releases
mkdir -p "$(dirname "$index")"
{
    echo '['
    first=true
    for release in "1.0.2~dev snapshot-1.0.2-dev true" "1.0.1 v1.0.1 false" "1.0.0 v1.0.0 false"; do
        read -r version tag prerelease <<<"$release"
        $first || echo '  },'
        first=false
        printf '  {\n    "tag_name": "%s",\n    "prerelease": %s,\n    "assets": [\n' "$tag" "$prerelease"
        release_files "$version" | while read -r file; do
            printf '      {\n        "name": "%s",\n        "browser_download_url": "%s/releases/download/%s/%s"\n      },\n' \
                "$file" "$site" "$tag" "$file"
        done | sed '$s/},$/}/'
        echo '    ]'
    done
    echo '  }'
    echo ']'
} >"$index"

# Serves the site's folder on a free port of the loopback address.
python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_port))
server.serve_forever()' "$work/site" "$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ ! -s "$work/port" ] || break
    kill -0 "$server" 2>/dev/null || { cat "$work/server.log"; echo "the server did not start"; exit 1; }
    sleep 0.1
done
[ -s "$work/port" ] || { echo "the server gave no port within 10 s"; exit 1; }

# debian/watch, asking this machine for the list instead of the site.
sed "s|https://api.github.com/|http://127.0.0.1:$(cat "$work/port")/|" "$source/debian/watch" >"$work/watch"
cmp -s "$work/watch" "$source/debian/watch" && { echo "debian/watch does not read https://api.github.com/"; exit 1; }
# uscan takes the proxy from the environment: this machine's address goes past it.
report=$(cd "$work" && env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY no_proxy=127.0.0.1,localhost \
    uscan --dehs --report --watchfile "$work/watch" --package degreeswapper --upstream-version 1.0.0 2>&1) ||
    true
version=$(sed -n 's|.*<upstream-version>\(.*\)</upstream-version>.*|\1|p' <<<"$report")
url=$(sed -n 's|.*<upstream-url>\(.*\)</upstream-url>.*|\1|p' <<<"$report")
expected=$site/releases/download/v1.0.1/degreeswapper-1.0.1.tar.gz
if [ "$version" != 1.0.1 ] || [ "$url" != "$expected" ]; then
    echo "uscan found version ${version:-none} at ${url:-no address}, not 1.0.1 at $expected; it said:"
    echo "$report"
    exit 1
fi
# The signature's address, as the watch file's pgpsigurlmangle makes it.
mangle=$(sed -n 's/.*pgpsigurlmangle=\([^,"]*\).*/\1/p' "$source/debian/watch")
signature=$(perl -e '$_ = shift; eval "$ARGV[0]"; print' "$url" "$mangle")
if [ "$signature" != "$url.asc" ] || ! grep -qF "\"browser_download_url\": \"$signature\"" "$index"; then
    echo "uscan would take the signature from $signature (pgpsigurlmangle ${mangle:-missing}), not from the .asc the site lists beside the tarball"
    exit 1
fi
echo "uscan finds 1.0.1 at $url, its signature at $signature, among $(grep -c browser_download_url "$index") files of three releases"
