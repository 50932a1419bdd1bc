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
  # The session's parts, each on the parts below it and the helpers in session/ itself; the
  # façade's own files ("session/PlayerSession", below) build on the topmost part.
  echo "session/shell session"
  echo "session/keys session"
  echo "session/history session"
  echo "session/list session"
  echo "session/playback session/list session/shell"
  echo "session/analysis session/playback"
  echo "session/slots session/keys"
  echo "session/tagwork session/analysis session/history"
  echo "session/filework session/tagwork session/slots"
  echo "session/opening session/tagwork"
  echo "session/commands session/filework session/opening session/keys"
  echo "session/PlayerSession session/commands"
  echo "app/look session/PlayerSession"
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

# Each line: a folder, then the folders it may include directly; closed transitively here, in
# one pass (a process per folder and step made this check take half a minute on a busy machine).
awk '{ for (i = 2; i <= NF; i++) direct[$1] = direct[$1] " " $i; order[++n] = $1 }
     END {
       for (j = 1; j <= n; j++) {
         f = order[j]; split("", seen); queue[1] = f; seen[f] = 1; head = 1; tail = 1; out = f
         while (head <= tail) {
           m = split(direct[queue[head++]], d, " ")
           for (i = 1; i <= m; i++) if (!(d[i] in seen)) { seen[d[i]] = 1; queue[++tail] = d[i]; out = out " " d[i] }
         }
         print out
       }
     }' /tmp/moravel-layers.$$ > /tmp/moravel-layers.$$.closed

# Every include of a folder's files, read with one search per folder.
status=0
while read -r folder allowed; do
  # The façade's own files lie in session/ among the helpers the parts build on.
  case "$folder" in
    session/PlayerSession) pattern="session/PlayerSession*.h session/PlayerSession*.cpp" ;;
    *) pattern="$folder/*.h $folder/*.cpp" ;;
  esac
  files=""
  for file in $pattern; do
    [ -f "$file" ] || continue
    case "$folder:$file" in session:session/PlayerSession*) continue ;; esac
    files="$files $file"
  done
  [ -n "$files" ] || continue
  # shellcheck disable=SC2086
  grep -H -o '^#include "[a-z]*/[^"]*"' $files | awk -v folder="$folder" -v allowed=" $folder $allowed " '
    { file = $0; sub(/:#include ".*$/, "", file)
      inc = $0; sub(/^.*:#include "/, "", inc); sub(/"$/, "", inc)
      target = inc; sub(/\/[^\/]*$/, "", target)
      if (index(allowed, " " target " ") == 0) {
        print file " includes " inc ", but " folder " does not build on " target; bad = 1 } }
    END { exit bad }' || echo bad > /tmp/moravel-layers.$$.bad
done < /tmp/moravel-layers.$$.closed
# A part never reaches the façade, nor a helper of session/ that is built on it.
above=$(grep -l '^#include "session/PlayerSession.h"' session/*.h session/*.cpp 2>/dev/null |
  sed 's/\.cpp$/.h/' | grep -v '^session/PlayerSession' | sort -u | tr '\n' ' ')
parts=""
for file in session/*/*.h session/*/*.cpp; do
  if [ -f "$file" ]; then parts="$parts $file"; fi
done
if [ -n "$parts" ]; then
  # shellcheck disable=SC2086
  grep -H '^#include "' $parts | awk -v headers=" session/PlayerSession.h $above " '
    { file = $0; sub(/:#include ".*$/, "", file)
      header = $0; sub(/^.*:#include "/, "", header); sub(/".*$/, "", header)
      if (header != "" && index(headers, " " header " ") > 0) {
        print file " includes " header ", but a part of the session does not build on the session itself"; bad = 1 } }
    END { exit bad }' || echo bad > /tmp/moravel-layers.$$.bad
fi

# The session's façade is for the bindings, the window and main() alone: a view that named it
# could reach past its value and callbacks.
for file in $(grep -rlw --include='*.h' --include='*.cpp' PlayerSession app | sort); do
  # (a pattern's * takes slashes too: app/*/* is any file in a folder below app/)
  case "$file" in app/bindings/* | app/window/*) continue ;; app/*/*) ;; *) continue ;; esac
  echo "$file names PlayerSession, but only the bindings and the window hold the session"
  echo bad > /tmp/moravel-layers.$$.bad
done
[ -f /tmp/moravel-layers.$$.bad ] && status=1
rm -f /tmp/moravel-layers.$$ /tmp/moravel-layers.$$.closed /tmp/moravel-layers.$$.bad
[ $status -eq 0 ] && echo "Every include runs downward."
exit $status
