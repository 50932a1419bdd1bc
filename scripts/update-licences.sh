#!/bin/sh
# Writes resources/licences/: one text per licence the About window offers, each the licence
# text its title names, followed by the copyright and licence facts of the library as Debian
# ships it. Run on Debian 12 with the build's packages installed, after a library or its
# package changes; the texts are compiled into the program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/resources/licences"
common=/usr/share/common-licenses
doc=/usr/share/doc
mkdir -p "$out"

# A licence paragraph of a Debian copyright file, unindented ("License: zlib/libpng").
stanza() {
  awk -v name="License: $2" '
    $0 == name { getline; if ($0 ~ /^ /) { on = 1 } }
    on && !/^ / { exit }
    on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$doc/$1/copyright"
}

# The Debian facts of a library: its package's copyright file, under a heading.
shipped() {
  version=$(dpkg-query -W -f '${Version}' "$2:amd64" 2>/dev/null || dpkg-query -W -f '${Version}' "$2")
  printf '\n\n==============================================================================\n'
  printf '%s as Debian ships it: the copyright holders and the licences of its parts\n(package %s %s, %s)\n' \
    "$1" "$2" "$version" "$doc/$2/copyright"
  printf '==============================================================================\n\n'
  cat "$doc/$2/copyright"
}

write() { cat > "$out/$1.txt"; }

{ cat "$common/LGPL-2.1"; shipped TagLib libtag1v5; } | write "TagLib LGPL"
{ cat "$common/MPL-1.1"; shipped TagLib libtag1v5; } | write "TagLib MPL"
{ cat "$common/LGPL-2"; shipped LAME libmp3lame0; } | write "LAME LGPL"
{ printf 'Copyright (c) 2012-2022 Sebastien Rombauts (sebastien.rombauts@gmail.com)\n\n'
  stanza libsqlitecpp-dev Expat; shipped SQLiteCpp libsqlitecpp-dev; } | write "SQLiteCpp MIT"
{ cat "$common/LGPL-3"; shipped Qt libqt6core6; } | write "Qt LGPL"
{ cat "$common/GPL-2"; shipped FFmpeg libavcodec59; } | write "FFmpeg GPL"
{ printf 'Copyright (C) 1997-2023 Sam Lantinga <slouken@libsdl.org>\n\n'
  stanza libsdl2-2.0-0 zlib/libpng; shipped SDL2 libsdl2-2.0-0; } | write "SDL2 zlib"
{ cat "$common/GPL-2"; shipped FFTW libfftw3-single3; } | write "FFTW GPL"
{ cat "$common/LGPL-2.1"; shipped libsndfile libsndfile1; } | write "libsndfile LGPL"
{ cat "$common/Apache-2.0"; shipped OpenSSL libssl3; } | write "OpenSSL Apache"
{ sed -n '4,9s/^\*\* \{0,4\}//p' /usr/include/sqlite3.h; shipped SQLite libsqlite3-0; } | write "SQLite public domain"
{ cat <<'NOTICE'
Moravel Player
Copyright © 2026 the Moravel Player authors

This program is free software: you can redistribute it and/or modify it under the terms of
the GNU General Public License as published by the Free Software Foundation, either version 3
of the License, or (at your option) any later version.

This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;
without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See
the GNU General Public License below for more details.


NOTICE
  cat "$common/GPL-3"; } | write "Moravel Player GPL"

ls "$out"
