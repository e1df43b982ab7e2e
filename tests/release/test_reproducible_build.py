"""Two builds of one commit in two different fresh folders give one launcher.

Players replace their launcher with whatever the patch server carries, so
anyone must be able to check that a shipped KorvanLauncher.exe is this source:
the build may depend on the source and its settings, never on where or when
it ran.
"""
import os
import shutil
import tempfile
import unittest

from build_support import build_launcher, describe_differences


class ReproducibleBuildTest(unittest.TestCase):
    def test_two_fresh_folders_build_the_same_launcher(self):
        work = tempfile.mkdtemp(prefix="korvan-repro-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # Folder names of different lengths, so an embedded path would also
        # shift everything after it.
        first = build_launcher(os.path.join(work, "a"))
        second = build_launcher(os.path.join(work, "second", "build folder"))
        if first != second:
            self.fail("the two builds differ:\n" + describe_differences(first, second))


if __name__ == "__main__":
    unittest.main()
