#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""Counts what a ctest JUnit report of the tests run under Wine says.

A GoogleTest case is one ctest entry named Suite.case (GTEST_SKIP makes it
"skipped"); a Qt Test binary is one entry, named *_test, whose "Totals:" line
counts its functions and whose "SKIP" lines give each skip's reason. Other
entries (the certificate fixture) are counted on their own.
"""
import re
import sys
import xml.etree.ElementTree as ET

# "SKIP   : Class::function(data tag) reason": the tag may hold spaces.
QT_RESULT = r"^{}: (\S+?\(.*?\))\s+(.*)$"


def main(path):
    gtest = {"passed": 0, "skipped": 0, "failed": 0}
    qt = {"passed": 0, "skipped": 0, "failed": 0}
    skips, failures = [], []
    others = 0  # passing entries of neither kind: the certificate fixture
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        out = "".join(e.text or "" for e in case.iter("system-out"))
        failed = case.find("failure") is not None or case.get("status") == "fail"
        skipped = case.find("skipped") is not None or case.get("status") in ("notrun", "disabled")
        totals = re.search(r"^Totals: (\d+) passed, (\d+) failed, (\d+) skipped", out, re.M)
        if totals:
            qt["passed"] += int(totals.group(1))
            qt["failed"] += int(totals.group(2))
            qt["skipped"] += int(totals.group(3))
            skips += [f"{m[0]}: {m[1].strip()}" for m in re.findall(QT_RESULT.format("SKIP   "), out, re.M)]
            failures += [f"{m[0]}: {m[1].strip()}" for m in re.findall(QT_RESULT.format("FAIL!  "), out, re.M)]
            if failed and totals.group(2) == "0":
                failures.append(f"{name}: the binary ended badly")
        elif failed:
            gtest["failed"] += 1
            failures.append(name)
        elif skipped:
            gtest["skipped"] += 1
            why = re.search(r"Skipped\s*\n(.+)", out)
            skips.append(f"{name}: {why.group(1).strip() if why else '(no reason printed)'}")
        elif name.endswith("_test"):
            # A Qt Test binary (GoogleTest cases are Suite.case) that never got
            # to its totals, or whose report went elsewhere, proves nothing.
            failures.append(f"{name}: printed no Qt Test totals")
        elif "." in name:
            gtest["passed"] += 1
        else:
            others += 1
    print("Under Wine:")
    print("  GoogleTest cases:  {passed} passed, {skipped} skipped, {failed} failed".format(**gtest))
    print("  Qt Test functions: {passed} passed, {skipped} skipped, {failed} failed".format(**qt))
    if others:
        print(f"  other entries:     {others} passed")
    for s in skips:
        print("  skipped " + s)
    for f in failures:
        print("  FAILED " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
