#!/bin/sh
# Makes the seed inputs of the fuzz targets in $1 and empties the working corpus in $2.
# MP3 seeds are short encoder outputs of every kind the reader tells apart, and a few
# hand-made tag layouts; hint seeds are typical comments, titles and file names.
set -eu
seeds=$1
corpus=$2
rm -rf "$seeds" "$corpus"
mkdir -p "$seeds/mp3_header" "$seeds/music_hints" "$seeds/stream_facts" \
  "$corpus/mp3_header" "$corpus/music_hints" "$corpus/stream_facts"

mp3=$seeds/mp3_header
encode() {
  out=$1
  shift
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.3" -c:a libmp3lame "$@" "$out"
}
encode "$mp3/cbr-info.mp3" -b:a 128k -metadata title=Seed
encode "$mp3/vbr-xing.mp3" -q:a 4
encode "$mp3/cbr-plain-id3v1.mp3" -b:a 64k -write_xing 0 -write_id3v1 1 -id3v2_version 3
encode "$mp3/mpeg2.mp3" -b:a 32k -ar 22050 -write_xing 0
encode "$mp3/mpeg25-mono.mp3" -b:a 8k -ar 8000 -ac 1
encode "$mp3/bare.mp3" -b:a 160k -write_xing 0 -id3v2_version 0 -map_metadata -1
# The encoder writes no CRCs: a hand-made first frame with the protection bit clear.
printf '\377\372\220\104' > "$mp3/crc.mp3"
head -c 413 /dev/zero >> "$mp3/crc.mp3"
head -c 2000 "$mp3/bare.mp3" >> "$mp3/crc.mp3"

# Two ID3v2 tags, the first with a footer, before a plain stream.
{
  printf 'ID3\004\000\020\000\000\000\024'
  head -c 20 /dev/zero
  printf '3DI\004\000\020\000\000\000\024'
  printf 'ID3\003\000\000\000\000\000\005'
  head -c 5 /dev/zero
  head -c 3000 "$mp3/bare.mp3"
} > "$mp3/two-tags-footer.mp3"

# Stated lengths: the MP3 seeds, FLAC files with one frame and with several, one behind a tag.
facts=$seeds/stream_facts
cp "$mp3"/*.mp3 "$facts/"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.05" -c:a flac "$facts/one-frame.flac"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -c:a flac -frame_size 1152 "$facts/frames.flac"
{
  printf 'ID3\003\000\000\000\000\000\005'
  head -c 5 /dev/zero
  cat "$facts/frames.flac"
} > "$facts/tagged.flac"

hints=$seeds/music_hints
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" > "$hints/seed-$n.txt"
done <<'TEXTS'
8A - 128
128 BPM / 8A
08a 124,5
Am - 300 bpm: 128
key: 9A
Mixed in key F♯ minor
Great tune, 124 BPM
BPM: 98.5
8A - 126 - Artist - Title
Title (4B)
Artist - Title [5A - 122]
Artist - Title - 11B
Artist – Title — 3A
C major, 90
1m 122
TEXTS
printf 'Promo only\n5A\nArtist - Title [5A - 122]' > "$hints/lines.txt"
