"""tools/soak's handling of seeds, checked on stand-ins: it finds every
randomized test, runs the seeds it is given first (with their sizes), never
runs an end-round binary beside itself, and reports a failing run with its
seed, the command that runs it again and its shrunk case, exiting non-zero;
a run that passes leaves the exit code 0."""

import importlib.machinery
import importlib.util
import os
import random
import stat
import subprocess
import sys
import tempfile

SRC = os.environ.get("KV_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(SRC, "tools", "soak")


def load():
    loader = importlib.machinery.SourceFileLoader("soak", TOOL)
    spec = importlib.util.spec_from_loader("soak", loader)
    mod = importlib.util.module_from_spec(spec)
    loader.exec_module(mod)
    return mod


soak = load()
problems = []


def check(cond, what):
    if not cond:
        problems.append(what)


# The randomized tests: every RapidCheck binary and the end rounds.
tests = {t.name: t for t in soak.find_tests(SRC)}
for name in ("onair_random_tests", "playlists_random_tests", "schededit_props_tests", "schedwin_props_tests",
             "liveproperty_tests", "doceditsproperty_tests", "cueedits_tests", "editdocument_tests", "DemoEndRounds"):
    check(name in tests, f"{name} not found")
check(tests["playlists_random_tests"].params == "max_success=25 max_size=60",
      f"the playlist test's size: {tests['playlists_random_tests'].params!r}")
check(tests["DemoEndRounds"].alone and tests["DemoEndRounds"].seed_var == "KV_END_SEED", "the end rounds' seed")

# Seeds given first, each with its own size; a bare seed for every test.
given = soak.parse_seeds("playlists_random_tests:18:max_success=40,max_size=80 DemoEndRounds:31 DemoEndRounds:53 7",
                         list(tests.values()))
check([(t.name, s, p) for t, s, p in given[:3]] == [("playlists_random_tests", 18, "max_success=40 max_size=80"),
                                                     ("DemoEndRounds", 31, ""), ("DemoEndRounds", 53, "")],
      f"the given seeds: {given[:3]!r}")
check(len(given) == 3 + len(tests) and all(s == 7 for _, s, _ in given[3:]), "a bare seed for every test")
check(given[0][0].env_of(18, given[0][2]) == {"RC_PARAMS": "seed=18 max_success=40 max_size=80"}, "RC_PARAMS")
check(given[1][0].env_of(31, "") == {"KV_END_SEED": "31"}, "KV_END_SEED")
check([(t.name, s) for t, s, _ in soak.parse_seeds("DemoEndRounds:31x3", list(tests.values()))]
      == [("DemoEndRounds", 31)] * 3, "a seed given three times")
for bad in ("nosuch:3", "playlists_random_tests:x", "DemoEndRounds:31:max_success=4", "abc", "DemoEndRounds:31x"):
    try:
        soak.parse_seeds(bad, list(tests.values()))
        problems.append(f"{bad!r} was taken")
    except ValueError:
        pass

# The plan: given seeds in order, the end rounds never beside themselves,
# fresh seeds after them, each test in turn and never a seed twice.
plan = soak.Plan(list(tests.values()), given[:3], True, random.Random(5))
first = plan.next(set())
check(first[0].name == "playlists_random_tests" and first[1] == 18, "the first given seed first")
second = plan.next(set())
check(second[1] == 31, "the second given seed next")
check(plan.next({"demo_programend_tests"}) is None, "an end round started beside another")
third = plan.next(set())
check(third[1] == 53, "the third given seed once the binary is free")
fresh = [plan.next(set()) for _ in range(3 * len(tests))]
check(len({(t.name, s) for t, s, _ in fresh}) == len(fresh), "a fresh seed drawn twice")
check({t.name for t, _, _ in fresh} == set(tests), "not every test had its turn")
check(soak.Plan(list(tests.values()), [], False, random.Random(5)).next(set()) is None, "fresh seeds at 0 minutes")

# A whole soak on stand-in binaries: one property fails on seed 18 only, an
# end round fails on seed 31 only.
RC_DRAWN = """[ RUN      ] Props.Holds
Falsifiable after 7 tests

std::tuple<int>:
(1041)
This plugin does not support propagateSizeHints()

props.cpp:10:
RC_ASSERT(x < 40)
[  FAILED  ] Props.Holds (3 ms)
"""
RC_FAIL = """[ RUN      ] Props.Holds
Using configuration: seed=18 max_success=40

- Holds
Falsifiable after 7 tests and 12 shrinks

std::tuple<int>:
(41)

props.cpp:10:
RC_ASSERT(x < 40)

Expands to:
41 < 40
[  FAILED  ] Props.Holds (3 ms)
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Props.Holds
"""
END_FAIL = """[ RUN      ] Seeds/DemoEndRounds.Every/0
[ DRAW     ] playlist, SIGTERM
[       OK ] Seeds/DemoEndRounds.Every/0 (5 ms)
[ RUN      ] Seeds/DemoEndRounds.Every/1
[ DRAW     ] upload on a taken name, stall, close answered Yes
x.cpp:1: Failure
[  FAILED  ] Seeds/DemoEndRounds.Every/1, where GetParam() = 1 (9 ms)
[  FAILED  ] Seeds/DemoEndRounds.Every/1, where GetParam() = 1
"""
with tempfile.TemporaryDirectory() as build:
    os.makedirs(os.path.join(build, "tests"))
    for what, text in (("rc", RC_FAIL), ("drawn", RC_DRAWN), ("end", END_FAIL)):
        with open(os.path.join(build, what + ".out"), "w") as f:
            f.write(text)
    for name in {t.binary for t in tests.values()}:
        path = os.path.join(build, "tests", name)
        with open(path, "w") as f:
            f.write("#!/bin/bash\n"
                    "case \"$RC_PARAMS|$KV_END_SEED\" in\n"
                    f"  'seed=18 max_success=40 noshrink=1|'|'seed=19 noshrink=1|') cat {build}/drawn.out; exit 1;;\n"
                    f"  'seed=18 max_success=40|') cat {build}/rc.out; exit 1;;\n"
                    "  'seed=19|') sleep 30; exit 1;;\n"
                    f"  '|31') cat {build}/end.out; exit 1;;\n"
                    "esac\necho '[  PASSED  ] 1 test.'\n")
        os.chmod(path, stat.S_IRWXU)
    env = dict(os.environ, KV_BUILD_DIR=build, KV_RIG="1", KV_SOAK_JOBS="3",
               KV_SOAK_ONLY="^(playlists_random_tests|DemoEndRounds|liveproperty_tests)$",
               KV_SOAK_SEEDS="playlists_random_tests:18:max_success=40 DemoEndRounds:31 DemoEndRounds:53 5")
    r = subprocess.run([sys.executable, TOOL, "0"], env=env, capture_output=True, text=True, timeout=60)
    out = r.stdout + r.stderr
    check(r.returncode == 1, f"exit code {r.returncode} with failures")
    check("FAIL playlists_random_tests seed 18 (max_success=40)" in out, "the property's seed not reported")
    check("RC_PARAMS='seed=18 max_success=40' tests/playlists_random_tests --gtest_filter=Props.Holds" in out,
          "the command that runs it again")
    check("Falsifiable after 7 tests and 12 shrinks" in out and "(41)" in out, "the shrunk case not printed")
    check("FAIL DemoEndRounds seed 31" in out and "KV_END_SEED=31" in out, "the end round's seed not reported")
    check("Seeds/DemoEndRounds.Every/1: upload on a taken name, stall, close answered Yes" in out,
          "the failing round's draw")
    check("ok   DemoEndRounds seed 53" in out and "ok   liveproperty_tests seed 5" in out, "the passing runs")
    check("FAIL DemoEndRounds seed 53" not in out and "seed 5 " not in out.split("Failures:")[-1], "a pass reported failed")
    check("(1041)" not in out.split("FAIL playlists_random_tests seed 18")[1].split("FAIL ")[0],
          "the drawn case printed where the shrunk one came")
    check("6 runs, 2 failed" in out, "the count of runs")

    # A shrink that does not end within its limit: the case as drawn.
    env.update(KV_SOAK_SEEDS="liveproperty_tests:19", KV_SOAK_SHRINK_LIMIT="2")
    r = subprocess.run([sys.executable, TOOL, "0"], env=env, capture_output=True, text=True, timeout=60)
    out = r.stdout + r.stderr
    check(r.returncode == 1, f"exit code {r.returncode} with an unshrunk failure")
    check("FAIL liveproperty_tests seed 19" in out and "(1041)" in out and "not shrunk" in out,
          "the drawn case of a shrink that took too long")
    check("propagateSizeHints" not in out, "the platform's notes in the case")
    env.pop("KV_SOAK_SHRINK_LIMIT")

    env["KV_SOAK_SEEDS"] = "5"
    r = subprocess.run([sys.executable, TOOL, "0"], env=env, capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"exit code {r.returncode} when every run passed:\n{r.stdout}")

if problems:
    print("\n".join(problems))
    print(out)
    sys.exit(1)
print("soak: seeds, plan and reports as expected")
