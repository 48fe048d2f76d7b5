"""The saver through device resets: the host's drill loses and resets the
device every few frames (as a lock screen or a display change does), and the
saver must come back every time with everything it had, holding nothing
more than before: no growth in open files, threads, handles or memory, the
scene drawn and moving, the music playing on."""

import time
import unittest

from audio import AudioCapture
from harness import Saver, Screenshot, find_box, find_windows, press_key, wait_until
from measure_resets import screen_state
from measure_resources import sample, saver_pid

WHITE = (255, 255, 255)
EVERY = 2  # frames between resets: every other frame is drawn after a reset
WARM_UP, RESETS = 5, 50
# Both samples are taken while the drill runs (the frame log that counts the
# resets is written once a second, so a sample comes some resets late); then
# the drill stops and the saver is watched going on: a reset rebuilds the
# music's graph, and one every other frame leaves it no time to sound.
LAST = WARM_UP + RESETS + 30
DRILL = "%d:%d" % (EVERY, LAST)


class Resets(unittest.TestCase):
    def test_fifty_resets_leave_nothing_behind_and_the_scene_and_music_go_on(self):
        capture = AudioCapture()
        with Saver("/s", env=capture.env(), reset_every=DRILL) as saver:
            self.assertTrue(find_windows(timeout=60))
            pid = saver_pid(saver)

            def measured(resets):
                self.assertTrue(wait_until(lambda: saver.resets() >= resets or saver.wait(0) is not None,
                                           600, step=0.5), "%d resets done" % saver.resets())
                self.assertIsNone(saver.wait(0), "the saver ended")
                # The least of a few samples: the music's graph, rebuilt by
                # each reset, holds some files and threads for a moment; a
                # leak holds them for good.
                samples = []
                for _ in range(8):
                    samples.append(sample(pid))
                    time.sleep(0.25)
                self.assertNotIn(None, samples, "the saver ended")
                return tuple(min(column) for column in zip(*samples))

            files0, threads0, resident0 = measured(WARM_UP)
            files1, threads1, resident1 = measured(WARM_UP + RESETS)
            report = "files %d -> %d, threads %d -> %d, resident %.1f -> %.1f MB" % (
                files0, files1, threads0, threads1, resident0, resident1)
            # A file or thread kept by each reset (a music graph, a decoder
            # thread, a sound device) adds fifty. (Wine answers 0 for a
            # process's handle and GDI object counts, so open files stand
            # for its handles.)
            self.assertLessEqual(files1 - files0, 4, report)
            self.assertLessEqual(threads1 - threads0, 4, report)
            # One screen-sized render target kept by each reset is 8 MB, 400
            # MB over the run; the saver's memory swings by some tens of MB
            # from frame to frame.
            self.assertLess(resident1 - resident0, 80, report)

            # Still the scene (a reset may leave a black frame on the screen
            # for a moment), moving, and no error box.
            self.assertTrue(wait_until(lambda: screen_state(None)[1] == "scene", 15), "the screen is black")
            first = screen_state(None)[0]
            self.assertTrue(wait_until(lambda: screen_state(first)[2], 15), "the scene stands still")
            self.assertIsNone(find_box(Screenshot(), WHITE), "the error box shows")
            # The music sounds once the drill is over.
            measured(LAST)
            self.assertTrue(wait_until(lambda: capture.recent_level_db() > -60, 20), "the music stopped")
            press_key("a")
            self.assertEqual(saver.wait(10), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
