"""What a Wine program plays, captured: a private HOME whose ALSA default
device writes everything played into a WAV file, tones to play, the level of
what was captured, and the sound settings in the prefix's registry."""

import array
import math
import os
import struct
import subprocess
import tempfile
import wave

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
    """A folder with a HOME for Wine programs whose sound goes to capture.wav."""

    def __init__(self):
        os.makedirs(BUILD, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="audio-", dir=BUILD)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.path = os.path.join(self.folder, "capture.wav")
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n'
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

    def sounding_seconds(self, threshold=1e-4):
        """How long the capture holds sound above threshold, in seconds."""
        values, rate, channels = self.samples()
        return sum(1 for v in values if abs(v) > threshold) / (rate * channels)


def _decode(fmt, body):
    tag, _, _, _, _, bits = fmt
    if tag == 3 and bits == 32:
        return list(array.array("f", body[:len(body) // 4 * 4]))
    if bits == 16:
        return [v / 32768.0 for v in array.array("h", body[:len(body) // 2 * 2])]
    if bits == 32:
        return [v / 2147483648.0 for v in array.array("i", body[:len(body) // 4 * 4])]
    raise ValueError("unexpected capture format %r" % (fmt,))


def set_sound_settings(volume=None, mute=None):
    """Stores the sound dialog's values in the prefix's registry; None removes
    the value, so the program uses its default."""
    lines = ["Windows Registry Editor Version 5.00", "", "[%s]" % REGISTRY_KEY]
    for name, value in (("SoundVolume", volume), ("MuteSound", mute)):
        # The stored names carry the quotes around the word.
        lines.append('"\\"%s\\""=%s' % (name, "-" if value is None else "dword:%08x" % value))
    with tempfile.NamedTemporaryFile("w", suffix=".reg", dir=BUILD, delete=False) as f:
        f.write("\r\n".join(lines) + "\r\n")
        reg_file = f.name
    try:
        subprocess.run(["wine", "regedit", "/S", wine_path(reg_file)], env=_env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    finally:
        os.unlink(reg_file)
