"""The saver through device resets: the host's drill loses and resets the
device every few frames (as a lock screen or a display change does), and the
saver must come back every time with everything it had, holding nothing
more than before: no growth in open files, threads, handles or memory, the
scene drawn and moving, the music playing on."""

import time
import unittest

from audio import AudioCapture
from harness import Saver, Screenshot, find_box, find_windows, press_key, wait_until, win32_counts
from measure_resets import screen_state
from measure_resources import sample, saver_pid

WHITE = (255, 255, 255)
EVERY = 2  # frames between resets: every other frame is drawn after a reset
RESETS = 50
# Both samples are taken while the drill runs: the first once the music has
# sounded (its graph, built on the music's own thread a second or so after
# the first frame, holds files and threads of its own), the second fifty
# resets later (the frame log that counts the resets is written once a
# second, so a sample comes some resets late). Then the drill stops and the
# saver is watched going on: a reset stops the music and starts the next
# file, and one every other frame leaves it little time to sound.
LAST = 200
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
                # The least of a few samples: a file the music opens, or a
                # thread Wine starts for a moment, is held briefly; a leak
                # holds it for good.
                samples, counts = [], []
                for i in range(8):
                    samples.append(sample(pid))
                    if i % 3 == 0:
                        both = win32_counts()
                        counts.append(both and (both["handles"], both["gdi"]))
                    time.sleep(0.25)
                self.assertNotIn(None, samples + counts, "the saver ended")
                return tuple(min(column) for column in [*zip(*samples), *zip(*counts)])

            self.assertTrue(wait_until(lambda: capture.sounding_seconds() > 0, 60), "no music")
            first = saver.resets()
            self.assertLess(first + RESETS, LAST, "the drill ends too soon")
            files0, threads0, resident0, handles0, gdi0 = measured(first)
            files1, threads1, resident1, handles1, gdi1 = measured(first + RESETS)
            report = "files %d -> %d, threads %d -> %d, resident %.1f -> %.1f MB, handles %d -> %d, gdi %d -> %d" % (
                files0, files1, threads0, threads1, resident0, resident1, handles0, handles1, gdi0, gdi1)
            # A file, thread, handle or GDI object kept by each reset (a
            # decoder thread, a sound device, a surface's DC) adds fifty.
            self.assertLessEqual(files1 - files0, 4, report)
            self.assertLessEqual(threads1 - threads0, 4, report)
            self.assertLessEqual(handles1 - handles0, 8, report)
            self.assertLessEqual(gdi1 - gdi0, 4, report)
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
