#!/usr/bin/env python3
"""Synthesises every sound and both music tracks of the game into assets/audio.

Nothing here is recorded or sampled: each effect is built from oscillators, filtered noise and
envelopes, and the two tracks are sequenced from a few patterns. The random generator has a fixed
seed, so a run rebuilds the same files. Short effects are written as 16-bit PCM WAV; long ones and the
music are Ogg Vorbis through `oggenc` (Debian's vorbis-tools), which the game decodes with stb_vorbis.

    python3 art/sound/make_sounds.py [--out assets/audio] [--only NAME...]

Only the standard library is used, so it is slow-ish (about a minute for the music).
"""
import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

RATE = 22050
TAU = 2 * math.pi


# ---- building blocks -------------------------------------------------------------------------------

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def env_adsr(n, attack, decay, sustain, release, hold=None):
    """An amplitude envelope of n samples (times in seconds)."""
    a, d, r = int(attack * RATE), int(decay * RATE), int(release * RATE)
    h = n - a - d - r if hold is None else int(hold * RATE)
    out = []
    for i in range(n):
        if i < a:
            out.append(i / max(a, 1))
        elif i < a + d:
            out.append(1 - (1 - sustain) * (i - a) / max(d, 1))
        elif i < a + d + max(h, 0):
            out.append(sustain)
        else:
            k = i - a - d - max(h, 0)
            out.append(max(0.0, sustain * (1 - k / max(r, 1))))
    return out


def env_exp(n, tau):
    """Exponential decay with time constant tau seconds."""
    k = math.exp(-1.0 / (tau * RATE))
    v, out = 1.0, []
    for _ in range(n):
        out.append(v)
        v *= k
    return out


def osc(n, freq, shape="sine", phase=0.0):
    """freq is a number or a list of per-sample frequencies."""
    out, ph = [], phase
    for i in range(n):
        f = freq[i] if isinstance(freq, list) else freq
        ph += f / RATE
        ph -= math.floor(ph)
        if shape == "sine":
            out.append(math.sin(TAU * ph))
        elif shape == "saw":
            out.append(2 * ph - 1)
        elif shape == "square":
            out.append(1.0 if ph < 0.5 else -1.0)
        elif shape == "tri":
            out.append(4 * abs(ph - 0.5) - 1)
    return out


def sweep(n, f0, f1, curve=1.0):
    return [f0 + (f1 - f0) * (i / max(n - 1, 1)) ** curve for i in range(n)]


def expsweep(n, f0, f1):
    return [f0 * (f1 / f0) ** (i / max(n - 1, 1)) for i in range(n)]


def noise(n, rng):
    return [rng.uniform(-1, 1) for _ in range(n)]


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff a number or per-sample list (Hz)."""
    out, y = [], 0.0
    for i, v in enumerate(x):
        c = cutoff[i] if isinstance(cutoff, list) else cutoff
        a = 1 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, lo, hi):
    return lowpass(highpass(x, lo), hi)


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def gain(x, g):
    return [v * g for v in x]


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def place(dst, src, at, g=1.0, wrap=False):
    """Adds src into dst from sample `at`; with wrap the tail continues at the start (for loops)."""
    n = len(dst)
    for i, v in enumerate(src):
        j = at + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * g


def softclip(x, drive=1.0):
    return [math.tanh(v * drive) / math.tanh(drive) for v in x]


def normalise(x, peak=0.9):
    m = max(1e-9, max(abs(v) for v in x))
    return [v * peak / m for v in x]


def fade_edges(x, ms=3):
    k = int(ms * RATE / 1000)
    x = list(x)
    for i in range(min(k, len(x))):
        x[i] *= i / k
        x[-1 - i] *= i / k
    return x


def reverb(x, wet=0.25, size=1.0, loop=False):
    """A small Schroeder reverb (four combs, two all-passes). With loop the signal is treated as
    circular: the reverb runs over two copies and the second is kept, so its tail wraps seamlessly."""
    src = x + x if loop else x + [0.0] * int(1.2 * RATE)
    combs = [int(size * d) for d in (1116, 1188, 1277, 1356)]
    wetsig = [0.0] * len(src)
    for d in combs:
        buf = [0.0] * d
        idx, lp = 0, 0.0
        for i, v in enumerate(src):
            y = buf[idx]
            lp = y * 0.8 + lp * 0.2
            buf[idx] = v + lp * 0.78
            idx = (idx + 1) % d
            wetsig[i] += y * 0.25
    for d in (556, 441):
        buf = [0.0] * d
        idx = 0
        for i, v in enumerate(wetsig):
            b = buf[idx]
            y = -v + b
            buf[idx] = v + b * 0.5
            idx = (idx + 1) % d
            wetsig[i] = y
    out = [d * (1 - wet) + w * wet for d, w in zip(src, wetsig)]
    if loop:
        return out[len(x):]
    return out


# ---- writers ---------------------------------------------------------------------------------------

def to_pcm16(x):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in x)


def write_wav(path, samples, channels=1):
    data = to_pcm16(samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, RATE, RATE * channels * 2, channels * 2, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def write_ogg(path, samples, channels=1, quality=1):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, samples, channels)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "--resample", str(RATE), "-o", path, wav], check=True)


def interleave(left, right):
    out = []
    for a, b in zip(left, right):
        out += (a, b)
    return out


# ---- effects ---------------------------------------------------------------------------------------

def gun_robot(rng):
    """A plasma blaster: a falling square-ish zap over a short noise crack."""
    n = int(0.24 * RATE)
    p = rng.uniform(0.9, 1.1)
    zap = osc(n, expsweep(n, 1500 * p, 180 * p), "saw")
    zap = lowpass(lowpass(zap, 3000), 3000)
    body = osc(n, expsweep(n, 420 * p, 90 * p), "sine")
    crack = highpass(noise(n, rng), 1800)
    out = mix(mul(zap, env_exp(n, 0.045)), gain(mul(body, env_exp(n, 0.07)), 0.8),
              gain(mul(crack, env_exp(n, 0.012)), 0.7))
    return fade_edges(normalise(softclip(out, 1.6), 0.85))


def gun_tank(rng):
    """A cannon: a deep thump, a low-passed blast and a rumbling tail."""
    n = int(0.75 * RATE)
    p = rng.uniform(0.92, 1.08)
    thump = mul(osc(n, expsweep(n, 120 * p, 38 * p)), env_exp(n, 0.12))
    sweep_down = expsweep(n, 2600, 200)
    blast = mul(lowpass(lowpass(noise(n, rng), sweep_down), sweep_down), env_exp(n, 0.16))
    crack = mul(highpass(noise(n, rng), 2500), env_exp(n, 0.01))
    out = mix(gain(thump, 1.0), gain(blast, 0.9), gain(crack, 0.5))
    return fade_edges(normalise(softclip(out, 2.2), 0.95))


def gun_bird(rng):
    """Light wing guns: a quick bright chirp."""
    n = int(0.13 * RATE)
    p = rng.uniform(0.9, 1.12)
    chirp = osc(n, expsweep(n, 2600 * p, 700 * p), "tri")
    click = highpass(noise(n, rng), 3000)
    out = mix(mul(chirp, env_exp(n, 0.03)), gain(mul(click, env_exp(n, 0.006)), 0.6))
    return fade_edges(normalise(out, 0.7))


def gun_enemy(rng):
    """Enemy rifles: a harsher, buzzier crack, so the player hears who fires."""
    n = int(0.28 * RATE)
    p = rng.uniform(0.9, 1.1)
    buzz = lowpass(osc(n, expsweep(n, 520 * p, 110 * p), "saw"), 2400)
    crack = bandpass(noise(n, rng), 900, 5000)
    out = mix(gain(mul(buzz, env_exp(n, 0.05)), 0.9), mul(crack, env_exp(n, 0.03)))
    return fade_edges(normalise(softclip(out, 2.5), 0.8))


def impact_metal(rng):
    """A bullet on armour: inharmonic ringing partials over a click."""
    n = int(0.35 * RATE)
    base = rng.uniform(900, 1300)
    ring = [0.0] * n
    for ratio, g, tau in ((1.0, 1.0, 0.09), (2.76, 0.6, 0.06), (5.4, 0.4, 0.035), (8.9, 0.25, 0.02)):
        ring = mix(ring, gain(mul(osc(n, base * ratio, phase=rng.random()), env_exp(n, tau)), g))
    click = mul(highpass(noise(n, rng), 2000), env_exp(n, 0.004))
    return fade_edges(normalise(mix(gain(ring, 0.7), click), 0.7))


def impact_ground(rng):
    """A bullet in dirt: a dull thud with a spray of grit."""
    n = int(0.3 * RATE)
    thud = mul(lowpass(noise(n, rng), 500), env_exp(n, 0.05))
    thud = mix(thud, gain(mul(osc(n, expsweep(n, 160, 60)), env_exp(n, 0.05)), 0.6))
    grit = mul(bandpass(noise(n, rng), 1500, 6000), mul(env_exp(n, 0.08), [rng.random() ** 6 for _ in range(n)]))
    return fade_edges(normalise(mix(thud, gain(grit, 2.0)), 0.8))


def explosion(rng):
    """A blast: a sub thump, a roaring low-passed body that closes down, and crackling debris."""
    n = int(2.2 * RATE)
    thump = mul(osc(n, expsweep(n, 90, 28)), env_exp(n, 0.25))
    roar = mul(lowpass(noise(n, rng), expsweep(n, 3000, 120)), env_adsr(n, 0.005, 0.3, 0.5, 1.6))
    crackle = [0.0] * n
    for _ in range(60):
        at = int(rng.uniform(0.05, 1.6) * RATE)
        k = int(0.01 * RATE)
        burst = mul(highpass(noise(k, rng), 1500), env_exp(k, 0.003))
        place(crackle, burst, at, rng.uniform(0.2, 0.7) * math.exp(-at / RATE))
    out = mix(gain(thump, 1.1), roar, crackle)
    return fade_edges(normalise(reverb(softclip(out, 2.0), wet=0.2)[:n + RATE // 2], 0.95), 20)


def transform(rng):
    """Parts moving: a servo whine that rises, ratchets, and two clanks as the form locks."""
    n = int(1.1 * RATE)
    whine = mul(osc(n, sweep(n, 260, 820, 0.8), "saw"), env_adsr(n, 0.05, 0.1, 0.6, 0.3))
    whine = lowpass(whine, 2200)
    ratchet = [0.0] * n
    for i in range(14):
        at = int((0.08 + i * 0.05) * RATE)
        k = int(0.015 * RATE)
        place(ratchet, mul(bandpass(noise(k, rng), 1000, 4000), env_exp(k, 0.004)), at, 0.5)
    clanks = [0.0] * n
    for at, f in ((0.82, 700), (0.96, 520)):
        k = int(0.14 * RATE)
        c = mix(mul(osc(k, f), env_exp(k, 0.04)), gain(mul(osc(k, f * 2.7), env_exp(k, 0.02)), 0.5),
                gain(mul(noise(k, rng), env_exp(k, 0.005)), 0.6))
        place(clanks, c, int(at * RATE), 0.9)
    return fade_edges(normalise(mix(gain(whine, 0.45), ratchet, clanks), 0.85))


def engine_loop(rng):
    """The tank's diesel idle, exactly 1 s long with whole cycles, so it loops without a seam."""
    n = RATE
    fire = 32  # cylinder firings a second
    # Two periods through the filter, the second kept: the filter has settled, so the kept period's
    # end leads into its start.
    base = osc(2 * n, 64, "saw", phase=0.5)
    pulses = [0.5 + 0.5 * math.cos(TAU * fire * i / RATE) ** 8 for i in range(2 * n)]
    body = lowpass(mul(base, pulses), 420)[n:]
    # Noise does not repeat on its own: the extra tail is cross-faded over the start, so sample n - 1
    # runs on into sample 0.
    k = int(0.1 * RATE)
    raw = lowpass(noise(n + k, rng), 180)
    rumble = [raw[i] * (i / k) + raw[n + i] * (1 - i / k) if i < k else raw[i] for i in range(n)]
    return normalise(mix(body, gain(rumble, 1.5)), 0.6)


def wing_loop(rng):
    """The bird in flight: wind through the wings, swelling four times a second. 1 s, seamless."""
    n = RATE
    wind = bandpass(noise(n + RATE // 2, rng), 300, 1800)
    k = RATE // 2
    seamless = [wind[i] * (i / k) + wind[n + i] * (1 - i / k) if i < k else wind[i] for i in range(n)]
    swell = [0.55 + 0.45 * math.sin(TAU * 4 * i / RATE) ** 2 for i in range(n)]
    hum = gain(osc(n, 110, "tri"), 0.15)
    return normalise(mix(mul(seamless, swell), hum), 0.5)


def nitro(rng):
    """A rising whoosh with a jet burn under it."""
    n = int(1.4 * RATE)
    whoosh = mul(lowpass(highpass(noise(n, rng), expsweep(n, 200, 1500)), expsweep(n, 800, 7000)),
                 env_adsr(n, 0.15, 0.2, 0.8, 0.6))
    burn = mul(lowpass(osc(n, sweep(n, 80, 160), "saw"), 600), env_adsr(n, 0.1, 0.2, 0.6, 0.7))
    return fade_edges(normalise(mix(whoosh, gain(burn, 0.6)), 0.8), 10)


def ui_click(rng):
    n = int(0.06 * RATE)
    tick = mul(osc(n, expsweep(n, 2200, 1400)), env_exp(n, 0.012))
    knock = mul(lowpass(noise(n, rng), 1200), env_exp(n, 0.006))
    return fade_edges(normalise(mix(tick, gain(knock, 0.5)), 0.6), 1)


def kill_confirm(rng):
    """An enemy down: two rising tones, a short reward."""
    n = int(0.35 * RATE)
    out = [0.0] * n
    for at, f in ((0.0, 880), (0.09, 1320)):
        k = int(0.22 * RATE)
        t = mix(osc(k, f, "tri"), gain(osc(k, f * 2), 0.3))
        place(out, mul(t, env_exp(k, 0.07)), int(at * RATE))
    return fade_edges(normalise(out, 0.6))


def bell(f, seconds, rng):
    n = int(seconds * RATE)
    out = [0.0] * n
    for ratio, g, tau in ((1, 1, 0.6), (2, 0.5, 0.4), (3, 0.25, 0.25), (4.2, 0.12, 0.15)):
        out = mix(out, gain(mul(osc(n, f * ratio, phase=rng.random()), env_exp(n, tau)), g))
    return out


def stinger_win(rng):
    """Mission complete: a bright major fanfare that rings out."""
    n = int(2.6 * RATE)
    out = [0.0] * n
    notes = [(0.0, 523.25), (0.12, 659.25), (0.24, 783.99), (0.42, 1046.5)]
    for at, f in notes:
        place(out, bell(f, 1.8, rng), int(at * RATE), 0.5)
    pad = mul(mix(osc(n, 261.63, "saw"), osc(n, 329.63, "saw"), osc(n, 392.0, "saw")), env_adsr(n, 0.4, 0.5, 0.5, 1.2))
    out = mix(out, gain(lowpass(pad, 1800), 0.12))
    return fade_edges(normalise(reverb(out, 0.3)[:n], 0.85), 30)


def stinger_lose(rng):
    """Mission failed: a falling minor line over a low drone."""
    n = int(2.6 * RATE)
    out = [0.0] * n
    for at, f in ((0.0, 440.0), (0.3, 392.0), (0.6, 349.23), (0.95, 293.66)):
        k = int(1.2 * RATE)
        tone = lowpass(mix(osc(k, f, "saw"), osc(k, f * 1.005, "saw")), 1400)
        place(out, mul(tone, env_adsr(k, 0.02, 0.3, 0.4, 0.7)), int(at * RATE), 0.35)
    drone = mul(lowpass(osc(n, 73.42, "saw"), 300), env_adsr(n, 0.3, 0.3, 0.8, 1.0))
    return fade_edges(normalise(reverb(mix(out, gain(drone, 0.5)), 0.3)[:n], 0.85), 30)


# ---- music -----------------------------------------------------------------------------------------

def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def kick(rng):
    n = int(0.35 * RATE)
    return mul(osc(n, expsweep(n, 150, 45)), env_exp(n, 0.09))


def snare(rng):
    n = int(0.25 * RATE)
    return mix(gain(mul(bandpass(noise(n, rng), 800, 7000), env_exp(n, 0.06)), 0.9),
               gain(mul(osc(n, 190), env_exp(n, 0.04)), 0.5))


def hat(rng, open_=False):
    n = int((0.2 if open_ else 0.05) * RATE)
    return mul(highpass(noise(n, rng), 6000), env_exp(n, 0.06 if open_ else 0.012))


def synth_note(f, seconds, shape="saw", cutoff=1800, attack=0.01, release=0.1, detune=1.004):
    n = int(seconds * RATE)
    tone = mix(osc(n, f, shape), osc(n, f * detune, shape))
    return mul(lowpass(tone, cutoff), env_adsr(n, attack, 0.05, 0.7, release))


def render_track(bpm, bars, progression, pattern, rng, lead=None, pad_cut=1400, bass_oct=36):
    """Sequences a loop of `bars` 4/4 bars; every voice wraps its tail into the start, so the loop's
    end flows into its beginning with no seam."""
    beat = 60.0 / bpm
    n = int(round(bars * 4 * beat * RATE))
    left, right = [0.0] * n, [0.0] * n
    drums = {"k": kick(rng), "s": snare(rng), "h": hat(rng), "o": hat(rng, True)}
    chord_cache = {}
    for bar in range(bars):
        root, quality = progression[bar % len(progression)]
        t0 = bar * 4 * beat
        # Pad: the chord held for the bar.
        key = (root, quality)
        if key not in chord_cache:
            third = 3 if quality == "m" else 4
            notes = [root + 48, root + 48 + third, root + 55, root + 60]
            pad = [0.0] * int(4 * beat * RATE)
            for m in notes:
                pad = mix(pad, synth_note(midi(m), 4 * beat, "saw", pad_cut, attack=0.3, release=0.6, detune=1.006))
            chord_cache[key] = gain(pad, 0.05)
        at = int(t0 * RATE)
        place(left, chord_cache[key], at, 1.0, wrap=True)
        place(right, chord_cache[key], at + 220, 1.0, wrap=True)
        # Bass: eighth notes on the root, an octave jump on the off-beats.
        for e in range(8):
            m = root + bass_oct + (12 if e % 4 == 3 else 0)
            note = synth_note(midi(m), beat / 2 * 0.9, "square", 500, attack=0.005, release=0.05, detune=1.0)
            at = int((t0 + e * beat / 2) * RATE)
            place(left, note, at, 0.16, wrap=True)
            place(right, note, at, 0.16, wrap=True)
        # Drums from the pattern string: 16 steps a bar.
        for step, lane in enumerate(pattern):
            for ch in lane:
                at = int((t0 + step * beat / 4) * RATE)
                pan = {"h": 0.3, "o": -0.3}.get(ch, 0.0)
                g = {"k": 0.55, "s": 0.35, "h": 0.12, "o": 0.12}[ch]
                place(left, drums[ch], at, g * (1 - pan), wrap=True)
                place(right, drums[ch], at, g * (1 + pan), wrap=True)
        # Lead: an arpeggio of the chord in sixteenths, in the second half of every four bars.
        if lead and (bar % 4) >= 2:
            third = 3 if quality == "m" else 4
            arp = [0, third, 7, 12, 7, third, 0, 12]
            for s in range(16):
                m = root + lead + arp[(s + bar) % len(arp)]
                note = synth_note(midi(m), beat / 4 * 0.8, "square", 2600, attack=0.003, release=0.04, detune=1.0)
                at = int((t0 + s * beat / 4) * RATE)
                pan = 0.4 if s % 2 else -0.4
                place(left, note, at, 0.05 * (1 - pan), wrap=True)
                place(right, note, at, 0.05 * (1 + pan), wrap=True)
    left = reverb(left, 0.18, 1.0, loop=True)
    right = reverb(right, 0.18, 1.07, loop=True)
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    left = [v * 0.8 / peak for v in left]
    right = [v * 0.8 / peak for v in right]
    return interleave(left, right)


def music_menu(rng):
    """The menu: a calm, wide 96 bpm loop of 26 bars (65 s)."""
    prog = [(57, "m"), (53, ""), (48, ""), (55, "")]  # Am F C G
    pattern = ["k", "", "h", "", "s", "", "h", "", "k", "", "h", "k", "s", "", "h", "o"]
    return render_track(96, 26, prog, pattern, rng, lead=12, pad_cut=1200, bass_oct=-12)


def music_mission(rng):
    """A mission: a driving 140 bpm loop of 38 bars (65 s) in D minor."""
    prog = [(50, "m"), (50, "m"), (46, ""), (48, ""), (50, "m"), (53, ""), (48, ""), (45, "m")]
    pattern = ["kh", "h", "h", "kh", "sh", "h", "kh", "h", "kh", "h", "kh", "h", "sh", "h", "h", "o"]
    return render_track(140, 38, prog, pattern, rng, lead=24, pad_cut=1800, bass_oct=-12)


# ---- the set ---------------------------------------------------------------------------------------

# name, maker, variants, format ("wav" or "ogg"), channels
SOUNDS = [
    ("gun_robot", gun_robot, 3, "wav", 1),
    ("gun_tank", gun_tank, 3, "wav", 1),
    ("gun_bird", gun_bird, 3, "wav", 1),
    ("gun_enemy", gun_enemy, 3, "wav", 1),
    ("impact_metal", impact_metal, 3, "wav", 1),
    ("impact_ground", impact_ground, 3, "wav", 1),
    ("explosion", explosion, 3, "ogg", 1),
    ("transform", transform, 1, "wav", 1),
    ("engine_loop", engine_loop, 1, "wav", 1),
    ("wing_loop", wing_loop, 1, "wav", 1),
    ("nitro", nitro, 1, "wav", 1),
    ("buttonclick", ui_click, 1, "wav", 1),
    ("kill_confirm", kill_confirm, 1, "wav", 1),
    ("win", stinger_win, 1, "ogg", 1),
    ("lose", stinger_lose, 1, "ogg", 1),
    ("music_menu", music_menu, 1, "ogg", 2),
    ("music_mission", music_mission, 1, "ogg", 2),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "audio"))
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, maker, variants, fmt, channels in SOUNDS:
        if args.only and name not in args.only:
            continue
        # One seed per sound, so rebuilding one does not change the others.
        rng = random.Random(name)
        files = []
        for v in range(variants):
            samples = maker(rng)
            stem = name if variants == 1 else f"{name}_{v + 1}"
            path = os.path.join(args.out, f"{stem}.{fmt}")
            if fmt == "wav":
                write_wav(path, samples, channels)
            else:
                write_ogg(path, samples, channels, quality=0 if name.startswith("music") else 1)
            files.append(f"{stem}.{fmt}")
            print(f"{path}: {len(samples) / channels / RATE:.2f} s", file=sys.stderr)
        if variants > 1:
            # A sound set: the game plays one of its variants, picked by the mixer, each time.
            with open(os.path.join(args.out, f"{name}.sound.json"), "w") as f:
                f.write('{"variants": [' + ", ".join(f'"{x}"' for x in files) + "]}\n")


if __name__ == "__main__":
    main()
