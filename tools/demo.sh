#!/bin/bash
# `make demo`: Tezo on the virtual receiver. Puts the generator's demo stream (or TS=FILE) on
# air, beside it a multiplex whose service has DVB bitmap subtitles only, starts tezo-box and the
# Tezo daemon in a private root, zaps through the services, switches 4:3/16:9 and writes a
# picture of the OSD whenever the subtitle changes.
#   tools/demo.sh BUILD_DIR        (TS=FILE, DEMO_SECONDS=N (0: until Ctrl-C), PORT=N)
# Ends only the processes it started, by their PIDs.
set -u

build=$(cd "${1:-build}" && pwd) || exit 1
seconds=${DEMO_SECONDS:-60}
step_seconds=10
box_program=$build/box/tezo-box
ttxgen_program=$build/tools/ttxgen/ttxgen
dvbsubgen_program=$build/tools/dvbsubgen/dvbsubgen
scan_program=$build/tools/scan-ts/tezo-scan-ts
default_conf_program=$build/tools/package/tezo-default-conf
tezo_program=$build/daemon/Tezo
# The Makefile's DEMO_TARGETS builds these, and the plug-in the box installs, and no more: a
# recording of one's own is scanned, else the generators write the streams.
if [ -n "${TS:-}" ]; then
    stream_programs="$scan_program"
else
    stream_programs="$ttxgen_program $dvbsubgen_program"
fi
for program in "$box_program" $stream_programs "$default_conf_program" "$tezo_program"; do
    [ -x "$program" ] || { echo "demo: $program is not built; run make demo${TS:+ TS=...}" >&2; exit 1; }
done

demo=$build/demo
root=$demo/root
pictures=$demo/pictures
rm -rf "$demo"
mkdir -p "$pictures"
box_pid=""
daemon_pid=""

say() { printf 'demo: %s\n' "$*"; }

# Workers are launched by the daemon's shell; they are found by name and by this root.
workers_of_root() {
    local dir
    for dir in /proc/[0-9]*; do
        [ "$(cat "$dir/comm" 2>/dev/null)" = Tezo ] || continue
        { tr '\0' '\n' < "$dir/environ"; } 2>/dev/null | grep -qxF "TEZO_ROOT=$root" || continue
        [ "${dir#/proc/}" = "$daemon_pid" ] || echo "${dir#/proc/}"
    done
}

stop_all() {
    trap - EXIT INT TERM
    [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
    local pids tries=0
    pids=$(workers_of_root)
    [ -n "$pids" ] && kill -USR1 $pids 2>/dev/null   # a worker ends after its cycle and clears the screen
    while [ -n "$(workers_of_root)" ] && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    pids=$(workers_of_root)
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    [ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null
    wait 2>/dev/null
    say "stopped. $(ls "$pictures" | wc -l) pictures in $pictures"
    say "logs: $demo/tezo.log, $demo/box.log; lines drawn: $demo/subtitles.txt"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

"$box_program" init "$root" --program "$tezo_program" > "$demo/box.log" 2>&1 || { cat "$demo/box.log" >&2; exit 1; }
osd=$root/dev/fb/0
blank_sum=$(cksum < "$osd")   # nothing drawn yet

# The stream and the settings for it.
settings=""
dvb_stream=""
if [ -n "${TS:-}" ]; then
    stream=$(cd "$(dirname "$TS")" && pwd)/$(basename "$TS")
    [ -r "$stream" ] || { echo "demo: cannot read $TS" >&2; exit 1; }
    # The language of the first subtitle entry of the stream's teletext descriptors.
    entries=$(cd "$demo" && TEZO_ROOT=$demo "$scan_program" "$stream" 2>/dev/null | grep -E '^    [a-zA-Z]{3} type [25] page')
    language=$(echo "$entries" | awk '$3 == 2 { print $1; exit }')
    type=2
    if [ -z "$language" ]; then
        language=$(echo "$entries" | awk '$3 == 5 { print $1; exit }')
        type=5
    fi
    [ -n "$language" ] || { echo "demo: $TS has no teletext subtitles that Tezo could find" >&2; exit 1; }
    settings="Language $language
SubtileType $type"
    say "playing $stream, subtitles in \"$language\" (type $type)"
else
    stream=$demo/demo.ts
    "$ttxgen_program" -o "$stream" --demo 60 || exit 1
    # German and Swedish from the stream; French, which neither language finds, from the
    # channel list by service id.
    settings="Language ger
SecondLanguage swe
UseExternalChannels 1
ExternalSearchMode 1"
    printf '# service id, teletext PID (0: as enigma says), page, language\n67 0 888 fre\n' \
        > "$root/var/tuxbox/config/Tezo/Tezo.channels"
    say "playing the demo stream: German (101), Swedish (102) and French (103) subtitles"
    # A second multiplex: one service with German DVB bitmap subtitles and no teletext.
    dvb_stream=$demo/dvb.ts
    "$dvbsubgen_program" -o "$dvb_stream" --language deu --seconds 3 "Guten Abend!" \
        "Wie geht es Ihnen?|Danke, sehr gut." "Morgen scheint die Sonne|im ganzen Land." \
        "Bis bald!" || exit 1
    say "and DVB bitmap subtitles in German on a second multiplex"
fi

# The box, on the first free port from PORT (default 18080).
port=${PORT:-18080}
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    "$box_program" run --root "$root" --port "$port" --ts "$stream" ${dvb_stream:+--ts "$dvb_stream"} \
        >> "$demo/box.log" 2>&1 &
    box_pid=$!
    while kill -0 "$box_pid" 2>/dev/null && ! grep -q "tezo-box: running: web interface on 127.0.0.1:$port" "$demo/box.log"; do
        sleep 0.1
    done
    kill -0 "$box_pid" 2>/dev/null && break
    box_pid=""
    port=$((port + 1))
done
[ -n "$box_pid" ] || { echo "demo: the box did not start; see $demo/box.log" >&2; exit 1; }
# A whole settings file, as the plug-in writes it, so that the plug-in opened from the live page
# lists every setting; then the demo's own values.
conf=$root/var/tuxbox/config/Tezo/Tezo.conf
"$default_conf_program" > "$conf"
printf 'WebPort %s\n%s\n' "$port" "$settings" | while read -r key value; do
    sed -i "s|^$key .*|$key $value|" "$conf"
done
services=$(sed -n 's/^tezo-box: mux 0: service \([0-9]*\) .* teletext PID [0-9].*/\1/p' "$demo/box.log")
dvb_service=$(sed -n 's/^tezo-box: mux 1: service \([0-9]*\) .*/\1/p' "$demo/box.log" | head -n 1)

TEZO_ROOT=$root TEZO_TRACE_SUBTITLES=$demo/subtitles.txt "$root/var/bin/Tezo" > "$demo/tezo.log" 2>&1 &
daemon_pid=$!
say "Tezo daemon started; it launches the worker"
say "live page while the demo runs: http://127.0.0.1:$port/box/"
[ "$seconds" = 0 ] && say "running until Ctrl-C" || say "running for $seconds seconds"

control() { wget -q -O /dev/null --post-data= "http://127.0.0.1:$port/box/$1" || say "control $1 refused"; }

# The schedule: every step_seconds the next action, round and round. The first service is
# on already; the DVB service follows the teletext ones.
set -- $services
actions=()
for sid in "${@:2}"; do
    actions+=("zap?sid=$sid")
done
[ -n "$dvb_service" ] && actions+=("zap?sid=$dvb_service&mux=1")
actions+=("format?aspect=16:9")
[ $# -gt 1 ] && for sid in "$@"; do
    actions+=("zap?sid=$sid")
done
[ -n "$dvb_service" ] && actions+=("zap?sid=$dvb_service&mux=1")
actions+=("format?aspect=4:3")
[ $# -gt 1 ] && actions+=("zap?sid=$1")

started=$(date +%s)
next_action=$((started + step_seconds))
action_index=0
now_showing="start"
seen=""
saved=""
lines_shown=0
count=0
while :; do
    now=$(date +%s)
    [ "$seconds" != 0 ] && [ $((now - started)) -ge "$seconds" ] && break
    if [ "$now" -ge "$next_action" ] && [ ${#actions[@]} -gt 0 ]; then
        action=${actions[$action_index]}
        control "$action"
        now_showing=$(echo "$action" | sed 's/zap?sid=/service-/; s/&mux=.*//; s/format?aspect=/format-/; s/:/x/')
        say "enigma: $action"
        action_index=$(( (action_index + 1) % ${#actions[@]} ))
        next_action=$((now + step_seconds))
    fi
    # A picture when the screen has changed and then held still for one look.
    sum=$(cksum < "$osd")
    if [ "$sum" != "$seen" ]; then
        seen=$sum
    elif [ "$sum" != "$saved" ] && [ "$sum" != "$blank_sum" ]; then
        saved=$sum
        count=$((count + 1))
        picture=$(printf '%s/%03d-%s.png' "$pictures" "$count" "$now_showing")
        "$box_program" snap "$root" "$picture" > /dev/null 2>&1
        drawn=0
        [ -f "$demo/subtitles.txt" ] && drawn=$(wc -l < "$demo/subtitles.txt")
        if [ "$drawn" -gt "$lines_shown" ]; then
            tail -n "+$((lines_shown + 1))" "$demo/subtitles.txt" | sed 's/^/    | /'
            lines_shown=$drawn
        fi
        say "picture $(basename "$picture")"
    fi
    sleep 0.2
done
