"""What a Wine program plays, captured: a private HOME whose ALSA default
device writes everything played into a WAV file, tones to play, the level of
what was captured, and the sound settings in the prefix's registry."""

import array
import math
import os
import shutil
import struct
import subprocess
import tempfile
import wave
import weakref

from harness import BUILD, _env

REGISTRY_KEY = r"HKEY_CURRENT_USER\Software\Veldmoor\Glimmerforge\Screensaver"


def write_tone(path, seconds, frequency=440.0, amplitude=0.5, rate=44100):
    """A 16-bit stereo sine tone."""
    frames = array.array("h")
    for i in range(int(seconds * rate)):
        v = int(amplitude * 32767 * math.sin(2 * math.pi * frequency * i / rate))
        frames.extend((v, v))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.tobytes())


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class AudioCapture:
    """A folder with a HOME for Wine programs whose sound goes to capture.wav.
    The folder goes when the capture object does."""

    def __init__(self):
        os.makedirs(BUILD, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="audio-", dir=BUILD)
        self._remove = weakref.finalize(self, shutil.rmtree, self.folder, True)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.path = os.path.join(self.folder, "capture.wav")
        # Wine plays 32-bit float, which the file plugin would label as
        # integer PCM: a plug in front converts to 16-bit integers first.
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default { type plug; slave { pcm "capture"; format S16_LE } }\n'
                    'pcm.capture { type file; slave.pcm "null"; file "%s"; format "wav" }\n'
                    % self.path)

    def env(self):
        env = _env()
        env["HOME"] = self.home
        return env

    def samples(self):
        """(samples scaled to -1..1 with the channels interleaved, frames per
        second, channels); no samples when nothing was played. A program
        that ended before closing the device leaves the header's sizes
        unset, so the data is read to the end of the file."""
        if not os.path.exists(self.path):
            return [], 1, 1
        with open(self.path, "rb") as f:
            data = f.read()
        if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            return [], 1, 1
        pos, fmt = 12, None
        while pos + 8 <= len(data):
            chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
            if chunk == b"fmt ":
                fmt = struct.unpack_from("<HHIIHH", data, pos + 8)
            elif chunk == b"data" and fmt:
                return _decode(fmt, data[pos + 8:]), fmt[2], fmt[1]
            pos += 8 + size
        return [], 1, 1

    def level_db(self):
        """RMS level of the sounding part of the capture in dB of full scale
        (-inf for silence)."""
        values = [v for v in self.samples()[0] if v != 0.0]
        if not values:
            return float("-inf")
        return 20 * math.log10(math.sqrt(sum(v * v for v in values) / len(values)))

    def loudest_db(self, seconds=0.25):
        """The highest RMS level over stretches of `seconds` of the sounding
        part of the capture, in dB of full scale (-inf for silence): one
        stretch played too loud shows here when the whole does not."""
        values, rate, channels = self.samples()
        values = [v for v in values if v != 0.0]
        size = max(1, int(seconds * rate * channels))
        stretches = [values[i:i + size] for i in range(0, len(values) - size + 1, size)] or [values]
        loudest = max((sum(v * v for v in s) / len(s) for s in stretches if s), default=0.0)
        return 20 * math.log10(math.sqrt(loudest)) if loudest > 0 else float("-inf")

    def recent_level_db(self, seconds=2.0):
        """RMS level of the sounding part of the last `seconds` of the
        capture (-inf for silence), read from the end of the file only, so a
        capture of a long run can be checked as it grows."""
        try:
            with open(self.path, "rb") as f:
                head = f.read(64)
                end = f.seek(0, os.SEEK_END)
                if len(head) < 44 or head[:4] != b"RIFF" or head[12:16] != b"fmt ":
                    return float("-inf")
                fmt = struct.unpack_from("<HHIIHH", head, 20)
                start = max(44, end - int(seconds * fmt[2]) * fmt[4])
                start -= (start - 44) % fmt[4]  # on a frame's first byte
                f.seek(start)
                body = f.read()
        except FileNotFoundError:
            return float("-inf")
        values = [v for v in _decode(fmt, body) if v != 0.0]
        if not values:
            return float("-inf")
        return 20 * math.log10(math.sqrt(sum(v * v for v in values) / len(values)))

    def stretches(self, tones, seconds=0.25):
        """The sounding part of the capture cut into stretches of `seconds`:
        for each, (RMS level in dB of full scale, the one of `tones` (Hz)
        that carries most of the first channel's power, or None when no one
        tone carries most of it, as across a change of file), so that the
        files of a play list, tones of different pitch, can be told apart."""
        values, rate, channels = self.samples()
        frames = [values[i:i + channels] for i in range(0, len(values) - channels + 1, channels)]
        frames = [f for f in frames if any(v != 0.0 for v in f)]
        size = max(2, int(seconds * rate))
        out = []
        for i in range(0, len(frames) - size + 1, size):
            stretch = frames[i:i + size]
            power = sum(v * v for f in stretch for v in f) / (size * channels)
            powers = {tone: _tone_power([f[0] for f in stretch], tone, rate) for tone in tones}
            best = max(powers, key=powers.get)
            rest = sum(p for t, p in powers.items() if t != best)
            out.append((10 * math.log10(power) if power > 0 else float("-inf"),
                        best if powers[best] > 4 * rest else None))
        return out

    def sounding_seconds(self, threshold=1e-4):
        """How long the capture holds sound above threshold, in seconds."""
        values, rate, channels = self.samples()
        return sum(1 for v in values if abs(v) > threshold) / (rate * channels)


def _tone_power(samples, frequency, rate):
    """Power of one frequency in the samples (Goertzel)."""
    coefficient = 2 * math.cos(2 * math.pi * frequency / rate)
    previous = before = 0.0
    for v in samples:
        previous, before = v + coefficient * previous - before, previous
    return previous * previous + before * before - coefficient * previous * before


def _decode(fmt, body):
    tag, _, _, _, _, bits = fmt
    if tag != 1 or bits != 16:
        raise ValueError("unexpected capture format %r" % (fmt,))
    return [v / 32768.0 for v in array.array("h", body[:len(body) // 2 * 2])]


def set_sound_settings(volume=None, mute=None):
    """Stores the sound dialog's values in the prefix's registry; None removes
    the value, so the program uses its default. The stored names carry the
    quotes around the word."""
    for name, value in (("SoundVolume", volume), ("MuteSound", mute)):
        if value is None:
            args = ["delete", REGISTRY_KEY, "/v", '"%s"' % name, "/f"]
        else:
            args = ["add", REGISTRY_KEY, "/v", '"%s"' % name, "/t", "REG_DWORD", "/d", str(value), "/f"]
        subprocess.run(["wine", "reg", *args], env=_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
