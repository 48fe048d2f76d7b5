"""Background music heard through Wine's real DirectShow and sound device:
the play list, the stored volume and mute, and files that cannot play.

The music probe plays files through the saver's own music code; what it
plays is captured from a private ALSA device. On a busy machine the capture
has gaps, so the checks look at levels and at the presence of sound, not at
exact durations."""

import os
import subprocess
import unittest

from audio import AudioCapture, set_sound_settings, wine_path, write_tone
from harness import BUILD

PROBE = os.path.join(BUILD, "win", "music_probe.exe")
SILENT = float("-inf")


def play(seconds, *files):
    """Runs the music probe over the files: (its output words, the capture)."""
    capture = AudioCapture()
    out = subprocess.run(["wine", PROBE, str(seconds), *map(wine_path, files)], env=capture.env(),
                         capture_output=True, text=True, timeout=180)
    assert out.returncode == 0, out.stderr
    return out.stdout.split(), capture


class Music(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = AudioCapture()  # a folder for the test's own sound files
        cls.folder = cls.files.folder
        cls.short = os.path.join(cls.folder, "short.wav")
        cls.tone = os.path.join(cls.folder, "tone.wav")
        cls.missing = os.path.join(cls.folder, "missing.wav")
        write_tone(cls.short, 0.6, frequency=440)
        write_tone(cls.tone, 1.0, frequency=660)
        set_sound_settings()

    @classmethod
    def tearDownClass(cls):
        set_sound_settings()

    def test_the_play_list_plays_on_at_full_level_by_default(self):
        words, capture = play(3.5, self.short, self.tone)
        # short, tone, short again...: each completion starts the next file.
        self.assertGreaterEqual(words.count("complete"), 2, words)
        self.assertEqual(words[-2:], ["volume=100", "mute=0"])
        self.assertGreater(capture.sounding_seconds(), 0.3)
        # The tones peak 6 dB below full scale; full level plays them loud.
        self.assertGreater(capture.level_db(), -15.0)

    def test_mute_is_silent_and_half_volume_is_twenty_decibels_down(self):
        set_sound_settings(mute=1)
        words, muted = play(1.5, self.tone)
        self.assertIn("mute=1", words)
        self.assertEqual(muted.level_db(), SILENT)

        set_sound_settings(volume=100)
        _, full = play(1.5, self.tone)
        set_sound_settings(volume=50)
        words, half = play(1.5, self.tone)
        self.assertIn("volume=50", words)
        self.assertNotEqual(half.level_db(), SILENT)
        self.assertAlmostEqual(half.level_db() - full.level_db(), -20.0, delta=1.5)
        set_sound_settings()

    def test_a_missing_file_is_silent_and_passed_over(self):
        words, capture = play(1.0, self.missing)
        self.assertEqual(words, ["volume=100", "mute=0"])
        self.assertEqual(capture.level_db(), SILENT)

        words, capture = play(2.5, self.missing, self.short)
        self.assertGreaterEqual(words.count("complete"), 1, words)
        self.assertNotEqual(capture.level_db(), SILENT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
