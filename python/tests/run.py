#!/usr/bin/env python3
"""Runs one test module (run.py test_module): exit 0 when it passes, 1 when
it fails, 77 (a skip for CTest) when a dependency is missing outside CI;
in CI a missing dependency fails."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402


def main(name):
    try:
        module = __import__(name)
        suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    except support.Missing as e:
        if support.CI:
            print("FAIL: %s (required when CI is set)" % e)
            return 1
        print("SKIP: %s" % e)
        return 77
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
