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

from build_support import SOURCE_DIR, build_launcher, describe_differences


class ReproducibleBuildTest(unittest.TestCase):
    def test_two_fresh_folders_build_the_same_launcher(self):
        work = tempfile.mkdtemp(prefix="korvan-repro-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # Folder names of different lengths, so an embedded path would also
        # shift everything after it.
        first_tree = os.path.join(work, "a")
        second_tree = os.path.join(work, "second", "build folder")
        first = build_launcher(first_tree)
        second = build_launcher(second_tree)
        if first != second:
            self.fail("the two builds differ:\n" + describe_differences(first, second))
        # Both builds share the source folder and the prebuilt libraries, so
        # the comparison cannot see those paths: look for them directly.
        deps = os.environ.get("KORVAN_DEPS_DIR", "/var/cache/korvan-deps")
        for path in (SOURCE_DIR, first_tree, deps, tempfile.gettempdir() + "/"):
            for encoded in (path.encode(), path.encode("utf-16-le"), path.replace("/", "\\").encode()):
                with self.subTest(path=path, encoding=encoded[:8]):
                    self.assertNotIn(encoded, first, "the launcher holds a build machine's folder")


if __name__ == "__main__":
    unittest.main()
