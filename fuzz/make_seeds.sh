#!/bin/sh
# Makes the seed corpus of every fuzz target in OUT from the generated game
# data (small files of each kind) and small hand-made inputs.
#   fuzz/make_seeds.sh OUT GENERATED_DATA
set -eu
out=$1
data=$2
rm -rf "$out"
mkdir -p "$out"

seed() { # seed TARGET NAME: standard input becomes the seed
    mkdir -p "$out/$1"
    cat >"$out/$1/$2"
}
copy() { # copy TARGET FILE...: generated files (inflated) as seeds
    target=$1
    shift
    mkdir -p "$out/$target"
    for f in "$@"; do
        [ -f "$f" ] || continue
        name=$(echo "$f" | tr '/' '_')
        case "$f" in
        *.gz) gzip -dc "$f" | head -c 65536 >"$out/$target/${name%.gz}" ;;
        *) head -c 65536 "$f" >"$out/$target/$name" ;;
        esac
    done
}
sep='
----
'

printf '%s\n' '12 a.txt' '3 b/c.txt' '-' | cat - /dev/null >"$out/tmp.head"
{ cat "$out/tmp.head"; printf 'hello world\nabc'; } | seed archive small.saf
printf 'x\n-\n' | seed archive empty.saf
rm -f "$out/tmp.head"

printf 'texture @dirt.png\nfriction 1.0 10\naddtile\n12 -3 0x1f 1e5 [ 1 2 3 ]\n' | gzip -n | seed gzip text.gz
printf '' | gzip -n | seed gzip empty.gz

printf 'RVREC1\n8320|Alpha|crf250(2009)|2026-12-12\n8400|Bravo|yz250|2026-12-11\n' | seed lap_records table.records
printf 'RV05 1 0 1 0\nquarry\ncrf250(2009)||||\n11\n%039d' 0 | seed lap_records ghost.rvdemo

# A lap sent to the rankings: a demo header with a rider's controls.
printf 'RV06 1 0 2 1792 0\nquarry\ncrf250(2009)||||\n11\ncontrols 0\n' | seed rankings_upload header.rvdemo
# A ride offered for a claimed lap (race 1, the lap line at tick 5000, 1024
# bytes), then its one piece; and a packed ride's bytes alone.
{ printf '\040\044\001\000\000\000\210\023\000\000\000\004\000\000'; head -c 20 /dev/zero
  printf '\021\177\001\000\000\000\210\023\000\000\000\004\000\000\000\000\000\000'; head -c 20 /dev/zero
  head -c 64 /dev/zero; } | seed ride offer-and-piece
printf 'RV06 1 0 2 1792 0\nquarry\ncrf250(2009)||||\n11\ncontrols 0\n' |
    python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))' | seed ride packed
# A track's archive, its source, and a run of transfer pieces (a length
# byte before each: kind 21 taken as read, a track "quarry" of 3 bytes).
printf '%s\n' '6 terrain.hf' '4 desc' '-' | cat - /dev/null >"$out/tmp.head"
{ cat "$out/tmp.head"; printf 'groundQ 1\n'; } | seed track_bundle small.saf
rm -f "$out/tmp.head"
printf 'RVSRC1\n%040d\ngenerated 1 7 quarry 0\nTravel Seven\n' 0 | seed transfer source.txt
printf 'Made by rutvale-trackgen 1 from seed 7, style quarry, design 0, named "Travel Seven".\n' | seed transfer mark.txt
{ printf '\047\003\003\000\000\000\000\000\000\000'; head -c 20 /dev/zero; printf '\006quarryabc'; } | seed transfer pieces

printf '# banned\n10.0.0.7\n2001:db8::2 # note\n::ffff:1.2.3.4\n' | seed ban_list bans.txt
printf 'kick 1\nban 0\nbans\n/admin pw\n/laps 7\n/minutes 4\n/next\nrestart\nlaps x\n/admin no\nhelp\n' | seed server_admin commands

# Lobby datagrams: a registration answered with its challenge, a list
# question (1200 bytes: a length byte of 150 eights) and a server's info.
{ printf '\040\002\102\001\000'; printf '\000\226\104'; head -c 1199 /dev/zero;
  printf '\000\006\101\001\000\000\000\007\000\000\000\003\000\000\000\050\000\000\000\003\000\000\000\000\000\000\000\001\000\000\000\001A\006quarry'; } | seed net_lobby datagrams

printf ' [ 1.5 -2 3e4 ] 7 \n12 -32768 0x7fffffff 0777 017 +5\nword another\n1.25x\n' | seed scanner numbers
printf 'P6\n2 2\n255\n' | cat - /dev/zero | head -c 23 | seed images rgb.ppm
printf 'P5\n2 2\n255\n\001\002\003\004' | seed images grey.pgm
printf 'P3\n1 1\n255\n10 20 30\n' | seed images text.ppm
printf 'J7 2 2\n' | cat - /dev/zero | head -c 23 | seed images j7

if [ -d "$data" ]; then
    copy png $(ls "$data"/billboards/*.png 2>/dev/null | head -3) "$data/quarry/map.png"
    copy textures $(ls "$data"/billboards/*.png 2>/dev/null | head -1)
    copy terrain "$data/quarry/terrain.hf"
    copy tileinfo "$data/quarry/tileinfo" "$data/rabbithill/tileinfo"
    copy billboards "$data/quarry/billboards" "$data/rabbithill/billboards"
    copy statues "$data/quarry/statues" "$data/rabbithill/statues"
    copy timing_gates "$data/quarry/timing_gates" "$data/rabbithill/timing_gates"
    copy flaggers "$data/quarry/flaggers" "$data/rabbithill/flaggers"
    copy lighting "$data/quarry/lighting" "$data/rabbithill/lighting"
    copy shapes $(ls "$data"/*.shp | head -4)
    copy models $(ls -S -r "$data"/*.jm | head -3)
    { head -c 200 "$data/quarry/decals"; } | seed terrain_maps decals_only
fi
{ printf 'ANIM1 2 1 4 0\n0 1\n'; printf 'P6\n2 2\n255\n'; head -c 12 /dev/zero; printf 'P6\n2 2\n255\n'; head -c 12 /dev/zero; } |
    seed textures two-frames.seq
{ printf '1 10 0 65.535\n'; printf '%s' "$sep"; } | seed terrain header-for-png
{ printf 'P6\n5 5\n255\n'; head -c 75 /dev/zero; printf '%s' "$sep"; printf 'P5\n5 5\n255\n'; head -c 25 /dev/zero
  printf '%s' "$sep"; printf '\000\001\000\001'; printf '%s' "$sep"; printf '[ 10 10 ] 0.5 4 1 @dirt.png\n'; } |
    seed terrain_maps all-maps
printf 'texture @dirt.png\ntexture @grass.png\n' | seed texturelist two
printf 'Rabbit Hill\nA hilly circuit\n' | seed track_list desc
printf 'ct03 4\n1\n2 500 1100 6 480 1050 3000 6500 1\n[1 2 3] 30.5 0.1\n[2 2 4] -31 0.2\n0\n1\n1 1 2 3 4 5 6 7 0\n[5 5 5] 1 0\n0\n' |
    seed lines two-sections
{ printf 'RV05 2 0 3 1800\nsmall\nkx125||||\n7\nyz250f(2009)|@a.png|||\n12\n'; head -c 390 /dev/zero | tr '\000' '\200'; } |
    seed demo two-riders
{ printf 'RV06 1 0 1 1800 0\nsmall\nkx125||||\n7\ncontrols 0\n'; head -c 3393 /dev/zero; } | seed demo with-controls
printf '# a pipe\npipe 5.2 0.92 -0.86 0 15\npipe 1 1 -0.5 4 7 # taps\nnot a pipe\n' | seed pipe two-pipes
copy pipe "$data"/*.pipeinfo
copy series "$data"/*.series
printf 'add_gradient 10 20 110 20\nadd_point 0 0 0\nadd_point 1 40 5\nadd_point 0 100 0\n' | seed edinfo two-segments
printf '"Cup" 1 Novice 20 1 "E" quarry 0 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0%s1 2 \n' "$sep" |
    seed series with-standings
printf 'video_mode=1\nxres=1024\nyres=768\nground_detail=nan\nmodel_detail=1e300\nnumber=42\n' | seed config some
printf '[sound-rate:44100][dsnd:no]\n--width\0001024\000--track\000rabbithill\000--lod-scale=2\000demo.rvdemo' |
    seed command_line typical
printf 'g 65 1 1 15 32\ng 916 16 1 40 32\nk 65 86 -0.05\nmissing 916\n' | seed font_glyphs small
copy font_glyphs "$data"/font.glyphs
