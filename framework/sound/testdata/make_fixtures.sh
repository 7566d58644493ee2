#!/usr/bin/env bash
# Regenerates the sound fixtures of this folder (all synthesised, none downloaded).
# Needs sox and vorbis-tools (oggenc, oggdec).
set -euo pipefail
cd "$(dirname "$0")"
# 16-bit stereo 44.1 kHz, a chord panned left/right.
sox -n -r 44100 -b 16 -c 2 tone_s16.wav synth 0.05 sine 440 sine 660 vol 0.5
# 8-bit unsigned mono 44.1 kHz.
sox -n -r 44100 -b 8 -e unsigned-integer -c 1 tone_u8.wav synth 0.02 sine 1000 vol 0.7
sox tone_u8.wav -b 16 -e signed-integer tone_u8_ref.wav
# 16-bit mono 22050 Hz (resampled by the mixer).
sox -n -r 22050 -b 16 -c 1 tone_m22.wav synth 0.02 square 300 vol 0.3
# Ogg Vorbis, stereo 44.1 kHz, and its reference decode.
sox -n -r 44100 -b 16 -c 2 ogg_source.wav synth 0.25 sine 330 sine 550 vol 0.6
oggenc -Q -q 2 --serial 7 -o tone.ogg ogg_source.wav
oggdec -Q -o tone_ogg_ref.wav tone.ogg
rm ogg_source.wav
# AU: 8-bit mu-law and 8-bit signed linear, with their sox decodes.
sox -n -r 44100 -c 1 -e mu-law -t au tone_ulaw.au synth 0.01 sine 500 vol 0.8
sox -n -r 44100 -c 1 -b 8 -e signed-integer -t au tone_s8.au synth 0.01 sine 700 vol 0.8
sox tone_s8.au -b 16 -e signed-integer tone_s8_ref.wav
# Music streams: a short stereo MP3 (lame) and a mono 22050 Hz WAVE.
sox -n -r 44100 -b 16 -c 2 mp3_source.wav synth 0.3 sine 440 vol 0.5
lame --quiet -b 128 --resample 44.1 mp3_source.wav tone.mp3
rm mp3_source.wav
