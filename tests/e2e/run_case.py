"""run_case.py <case>: one end-to-end case (see cases.py), as ctest runs it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import kvdesk  # noqa: E402
import stalled  # noqa: E402

cases.CASES.update(stalled.CASES)

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in cases.CASES:
        print(f"usage: run_case.py <{'|'.join(cases.CASES)}>", file=sys.stderr)
        sys.exit(2)
    kvdesk.run(cases.CASES[sys.argv[1]])
