#!/usr/bin/env bash
# Generates the program's sounds: event sounds with sox, the voice "Narra" with
# espeak-ng. All files are 22050 Hz mono 16-bit, so the player keeps one device
# setting for a whole spoken move.
# Usage: generate_sounds.sh <sound folder>
set -euo pipefail
out=$1
voice="$out/Narra"
mkdir -p "$out" "$voice"
fmt=(-r 22050 -c 1 -b 16 -e signed-integer)

tone() {  # file, then sox synth arguments
    local file=$1
    shift
    sox -n "${fmt[@]}" "$out/$file" synth "$@" fade q 0.005 -0 0.02 vol 0.5
}

tone Attntion.wav 0.15 sine 880 : synth 0.15 sine 660
tone CHECK.WAV 0.12 square 988 vol 0.4
tone CHECKMATE.WAV 0.18 square 988 : synth 0.18 square 784 : synth 0.35 square 523
tone DRAW.WAV 0.25 sine 523 sine 659
tone WELCOMNL.WAV 0.12 sine 523 : synth 0.12 sine 659 : synth 0.2 sine 784
tone PING.WAV 0.08 sine 1760
tone TURN.WAV 0.05 pluck 220
tone QUIT.WAV 0.12 sine 784 : synth 0.12 sine 659 : synth 0.2 sine 523
tone GAMESTART.WAV 0.1 sine 659 : synth 0.2 sine 988
tone GAMESTOP.WAV 0.1 sine 988 : synth 0.2 sine 659
tone SHOUT.WAV 0.2 sawtooth 440 vol 0.4
tone SSHOUT.WAV 0.2 sawtooth 330 vol 0.4
tone TELL.WAV 0.1 sine 1175 : synth 0.1 sine 1175
tone KIBITZ.WAV 0.1 triangle 698
tone CHALLENGE.WAV 0.12 square 440 : synth 0.12 square 554 : synth 0.12 square 659 vol 0.4

say() {  # file, text
    local tmp
    tmp=$(mktemp --suffix=.wav)
    espeak-ng -v en -s 165 -w "$tmp" "$2"
    sox "$tmp" "${fmt[@]}" "$voice/$1"
    rm -f "$tmp"
}

for f in a b c d e f g h; do say "$f.wav" "$f"; done
for r in 1 2 3 4 5 6 7 8; do say "$r.wav" "$r"; done
say Knight.wav knight
say Bishop.wav bishop
say Rook.wav rook
say Queen.wav queen
say King.wav king
say Takes.wav takes
say To.wav to
say Checknl.wav check
say Matenl.wav mate
say cks.wav "castles king side"
say cqs.wav "castles queen side"
