#!/bin/sh
# Fails when a folder includes a header of a folder it does not build on. The layers and what
# each builds on are read from cmake/MoravelLibraries.cmake (the moravel_layer lines), so the
# link order and this check cannot drift apart; the session builds on the whole core and the
# views on the session.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

{
  # "folder dep dep …" per layer, deps given as folders.
  awk '/^moravel_layer\(/ {
         line = $0
         while (line !~ /\)/ && (getline more) > 0) line = line " " more
         gsub(/[()]/, " ", line); n = split(line, w, /[ \t]+/)
         out = ""; folder = ""
         for (i = 1; i <= n; i++) {
           if (w[i] ~ /^(core|platform)/ && folder == "") folder = w[i]
           else if (w[i] ~ /^moravel_/ && i > 2) out = out " " w[i]
         }
         name[w[2]] = folder; deps[folder] = out; order[++k] = folder
       }
       END {
         for (j = 1; j <= k; j++) {
           f = order[j]; m = split(deps[f], d, " "); s = f
           for (i = 1; i <= m; i++) if (d[i] in name) s = s " " name[d[i]]
           print s
         }
       }' cmake/MoravelLibraries.cmake
  core=$(ls -d core/*/ | sed 's:/$::' | tr '\n' ' ')
  echo "session platform $core"
  base="session platform $core"
  echo "app/look $base"
  for views in settings shortcuts tracklist waveform destinations about desktop opening tageditor nowplaying; do echo "app/$views app/look"; done
  echo "app/sheets app/look app/settings"
  echo "app/preferences app/look app/settings"
  echo "app/properties app/look app/settings app/sheets app/tageditor"
  echo "app/waveformpane app/look app/settings app/waveform"
  echo "app/statusbar app/look app/about"
  echo "app/toolbar app/look app/nowplaying"
  echo "app/compact app/look app/nowplaying"
  # The bindings are where the views meet the session: each view takes a value and callbacks,
  # and only the bindings (and the window that wires them) hold the session itself.
  echo "app/bindings app/tracklist app/waveform app/destinations app/about app/desktop app/opening app/tageditor app/properties app/nowplaying app/compact app/toolbar app/statusbar app/sheets app/settings app/preferences app/shortcuts app/waveformpane"
  echo "app/window app/bindings"
  echo "app app/window"
} > /tmp/moravel-layers.$$

# Each line: a folder, then the folders it may include directly; closed transitively below.
status=0
while read -r folder direct; do
  allowed=" $folder $direct "
  changed=1
  while [ $changed -eq 1 ]; do
    changed=0
    for f in $allowed; do
      more=$(awk -v f="$f" '$1 == f { $1 = ""; print }' /tmp/moravel-layers.$$)
      for m in $more; do
        case "$allowed" in *" $m "*) ;; *) allowed="$allowed$m "; changed=1 ;; esac
      done
    done
  done
  [ -d "$folder" ] || continue
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    grep -o '^#include "[a-z]*/[^"]*"' "$file" | sed 's/^#include "//; s/"$//' | while read -r inc; do
      target=$(dirname "$inc")
      case "$allowed" in
        *" $target "*) ;;
        *) echo "$file includes $inc, but $folder does not build on $target"; echo bad > /tmp/moravel-layers.$$.bad ;;
      esac
    done
  done
done < /tmp/moravel-layers.$$
# The session's façade is for the bindings, the window and main() alone: a view that named it
# could reach past its value and callbacks.
for file in $(grep -rlw --include='*.h' --include='*.cpp' PlayerSession app | sort); do
  # (a pattern's * takes slashes too: app/*/* is any file in a folder below app/)
  case "$file" in app/bindings/* | app/window/*) continue ;; app/*/*) ;; *) continue ;; esac
  echo "$file names PlayerSession, but only the bindings and the window hold the session"
  echo bad > /tmp/moravel-layers.$$.bad
done
[ -f /tmp/moravel-layers.$$.bad ] && status=1
rm -f /tmp/moravel-layers.$$ /tmp/moravel-layers.$$.bad
[ $status -eq 0 ] && echo "Every include runs downward."
exit $status
