"""Background music heard through Wine's real DirectShow and sound device:
the play list, the stored volume and mute, and files that cannot play."""

import os
import subprocess
import unittest

from audio import AudioCapture, set_sound_settings, wine_path, write_tone
from harness import BUILD

PROBE = os.path.join(BUILD, "win", "music_probe.exe")


def play(capture, seconds, *files):
    """Runs the music probe over the files; its output lines."""
    out = subprocess.run(["wine", PROBE, str(seconds), *map(wine_path, files)], env=capture.env(),
                         capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    return out.stdout.split()


class Music(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = AudioCapture().folder
        cls.short = os.path.join(cls.folder, "short.wav")
        cls.tone = os.path.join(cls.folder, "tone.wav")
        write_tone(cls.short, 0.6, frequency=440)
        write_tone(cls.tone, 1.5, frequency=660)

    def tearDown(self):
        set_sound_settings()

    def test_the_play_list_plays_through_and_repeats(self):
        set_sound_settings()
        capture = AudioCapture()
        lines = play(capture, 3.0, self.short)
        # 0.6 s repeated for 3 s: several completions, each starting the file again.
        self.assertGreaterEqual(lines.count("complete"), 3, lines)
        self.assertIn("volume=100", lines)
        self.assertGreater(capture.sounding_seconds(), 1.5)
        self.assertGreater(capture.level_db(), -15)

    def test_two_files_alternate(self):
        capture = AudioCapture()
        lines = play(capture, 3.5, self.short, self.tone)
        # short (0.6) + tone (1.5) + short again: two completions at least.
        self.assertGreaterEqual(lines.count("complete"), 2, lines)
        self.assertGreater(capture.sounding_seconds(), 2.0)

    def test_mute_is_silent_and_half_volume_is_twenty_decibels_down(self):
        set_sound_settings(mute=1)
        muted = AudioCapture()
        self.assertIn("mute=1", play(muted, 1.0, self.tone))
        self.assertEqual(muted.level_db(), float("-inf"))

        set_sound_settings(volume=100)
        full = AudioCapture()
        play(full, 1.0, self.tone)
        set_sound_settings(volume=50)
        half = AudioCapture()
        self.assertIn("volume=50", play(half, 1.0, self.tone))
        self.assertAlmostEqual(half.level_db() - full.level_db(), -20.0, delta=1.5)

    def test_a_missing_file_stays_silent_and_the_list_goes_on(self):
        missing = os.path.join(self.folder, "missing.wav")
        capture = AudioCapture()
        self.assertEqual(play(capture, 1.0, missing), ["volume=100", "mute=0"])
        self.assertEqual(capture.level_db(), float("-inf"))

        # A missing entry between playable ones is passed over.
        capture = AudioCapture()
        lines = play(capture, 2.5, missing, self.short)
        self.assertGreaterEqual(lines.count("complete"), 2, lines)
        self.assertGreater(capture.sounding_seconds(), 1.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
