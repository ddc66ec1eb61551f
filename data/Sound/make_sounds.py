#!/usr/bin/env python3
"""Regenerates the program's sounds (the .mp3 files are committed; this is only needed to change
them). Needs the Debian packages lame and espeak-ng.

  Good.mp3   link found: two short rising chimes
  Bad.mp3    link lost: two low falling tones
  Ru/N.mp3   MAF smoothing factor N (0..20) spoken in Russian
  Ru/enN.mp3 the same in English (the English prefix is "Sound/Ru/en")
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))


def tone(freq, ms, volume=0.6, harmonics=(1.0, 0.3, 0.1)):
    n = int(RATE * ms / 1000)
    out = []
    for i in range(n):
        t = i / RATE
        # Quick attack, exponential decay: a chime rather than a beep.
        env = min(1.0, i / (0.005 * RATE)) * math.exp(-3.5 * t / (ms / 1000))
        s = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * s / sum(harmonics))
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def to_mp3(wav, mp3):
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "48", wav, mp3], check=True)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        good = tone(784, 140) + silence(20) + tone(1175, 260)
        bad = tone(330, 220, harmonics=(1.0, 0.5, 0.25)) + silence(30) + tone(220, 380, harmonics=(1.0, 0.5, 0.25))
        for name, samples in (("Good", good), ("Bad", bad)):
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, samples)
            to_mp3(wav, os.path.join(HERE, name + ".mp3"))
        os.makedirs(os.path.join(HERE, "Ru"), exist_ok=True)
        for n in range(0, 21):
            for prefix, voice in (("", "ru"), ("en", "en")):
                wav = os.path.join(tmp, f"{prefix}{n}.wav")
                subprocess.run(["espeak-ng", "-v", voice, "-s", "150", "-w", wav, str(n)], check=True)
                to_mp3(wav, os.path.join(HERE, "Ru", f"{prefix}{n}.mp3"))


if __name__ == "__main__":
    main()
