"""Background music heard through Wine's real DirectShow and sound device:
the play list, the stored volume and mute, and files that cannot play.

The music probe plays files through the saver's own music code, and a saver
made with a document of short tones plays them itself; what they play is
captured from a private ALSA device. On a busy machine the capture
has gaps, so the checks look at levels and at the presence of sound, not at
exact durations."""

import os
import subprocess
import unittest

from audio import AudioCapture, set_sound_settings, wine_path, write_tone
from harness import BUILD, Saver, close_window, find_windows, wait_until
from test_made_saver import ARTGEN, made_saver, manifest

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
        # Each step starts a file through a source of its own; the graph
        # keeps only the one that plays.
        self.assertIn("sources=1", words)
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
        self.assertEqual(words, ["sources=0", "filters=0", "volume=100", "mute=0"])
        self.assertEqual(capture.level_db(), SILENT)

        words, capture = play(2.5, self.missing, self.short)
        self.assertGreaterEqual(words.count("complete"), 1, words)
        self.assertNotEqual(capture.level_db(), SILENT)


class SaverMusic(unittest.TestCase):
    """The saver itself in its test window, with a document whose play list
    is two one-second tones stored under one file name in two folders, so
    that every second starts the next file."""

    @classmethod
    def setUpClass(cls):
        cls.files = AudioCapture()
        folder = cls.files.folder
        write_tone(os.path.join(folder, "low.wav"), 1.0, frequency=440)
        write_tone(os.path.join(folder, "high.wav"), 1.0, frequency=660)
        subprocess.run([ARTGEN, "misty_forest", "-o", os.path.join(folder, "mine.png")], check=True)
        document = manifest("mine.png")
        document["root"]["audio"] = [
            {"class": "DS_AudioFile", "version": 1, "path": "Track01.wav",
             "data": {"file_name": "C:\\%s\\Track01.wav" % cd, "file": tone}}
            for cd, tone in (("CD1", "low.wav"), ("CD2", "high.wav"))]
        cls.scr = made_saver(folder, "tones", document)

    @classmethod
    def tearDownClass(cls):
        set_sound_settings()

    def run_saver(self, sounding=4.0, frames=30, reset_every=None, resets=0):
        """Runs the saver until the capture holds `sounding` seconds of sound
        (or, silent, for `frames` seconds of drawing) and its device has been
        reset `resets` times by the host's drill (one every `reset_every`
        frames); the capture."""
        capture = AudioCapture()
        with Saver("/t", scr=self.scr, env=capture.env(), reset_every=reset_every) as saver:
            self.assertTrue(find_windows())
            self.assertTrue(wait_until(lambda: saver.resets() >= resets or saver.wait(0) is not None, 180, step=0.5),
                            "%d resets" % saver.resets())
            wait_until(lambda: capture.sounding_seconds() >= sounding or len(saver.frame_rates()) >= frames
                       or saver.wait(0) is not None, 120, step=0.5)
            self.assertIsNone(saver.wait(0), "the saver ended by itself")
            close_window()
            self.assertEqual(saver.wait(10), 0)
        return capture

    def assert_every_step_at_half_level(self, full, half, both_tones=True):
        """Every quarter second of `half` that holds one tone (one entry of
        the play list) 20 dB below the tones of `full` (both tones are
        written at one amplitude); with both_tones, each tone heard in
        `half`, so that a step after the first one was heard too."""
        tones = (440, 660)
        full_levels = [level for level, tone in full.stretches(tones) if tone]
        half_stretches = [(level, tone) for level, tone in half.stretches(tones) if tone]
        self.assertTrue(full_levels and half_stretches, "no tone heard")
        heard = {tone for _, tone in half_stretches}
        if both_tones:
            self.assertEqual(heard, set(tones), "a tone not heard at half volume")
        reference = max(full_levels)
        for level, tone in half_stretches:
            self.assertAlmostEqual(level - reference, -20.0, delta=2.0,
                                   msg="tone %d: %r at half, %r at full" % (tone, half_stretches, full_levels))

    def test_the_stored_volume_is_heard_at_every_step_and_mute_is_silent(self):
        set_sound_settings(volume=100)
        full = self.run_saver()
        set_sound_settings(volume=50)
        half = self.run_saver()
        # Four seconds of sound are four steps of the play list.
        for capture in (full, half):
            self.assertGreaterEqual(capture.sounding_seconds(), 3.0)
        self.assertAlmostEqual(half.level_db() - full.level_db(), -20.0, delta=2.0)
        self.assertLess(half.loudest_db(), full.level_db() - 17.0, "a step played louder than the setting")
        self.assert_every_step_at_half_level(full, half)

        set_sound_settings(mute=1)
        muted = self.run_saver(sounding=0.1, frames=8)
        self.assertEqual(muted.level_db(), SILENT)

    def test_the_stored_volume_is_kept_through_device_resets(self):
        # A reset stops the music, and the play list's next file starts
        # once the device is back, on the music's own thread; every file
        # played after a reset must play at the stored level too.
        set_sound_settings(volume=100)
        full = self.run_saver(sounding=2.0, frames=120, reset_every=40, resets=2)
        set_sound_settings(volume=50)
        half = self.run_saver(sounding=2.0, frames=120, reset_every=40, resets=2)
        set_sound_settings()
        self.assertAlmostEqual(half.level_db() - full.level_db(), -20.0, delta=2.0)
        self.assertLess(half.loudest_db(), full.level_db() - 17.0, "played louder than the setting after a reset")
        self.assert_every_step_at_half_level(full, half, both_tones=False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
