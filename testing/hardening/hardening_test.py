#!/usr/bin/python3
"""The hardening check, the packager's flags through scripts/build and cmake/hardening.cmake,
and CI's step that fetches those flags, on tiny programs built here."""

import json
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-hardening")
# What Debian 12's dpkg-buildflags gives for hardening=+all, its -ffile-prefix-map left out.
DEBIAN = {"CFLAGS": "-g -O2 -fstack-protector-strong -Wformat -Werror=format-security",
          "CXXFLAGS": "-g -O2 -fstack-protector-strong -Wformat -Werror=format-security",
          "CPPFLAGS": "-Wdate-time -D_FORTIFY_SOURCE=2", "LDFLAGS": "-Wl,-z,relro -Wl,-z,now"}
PACKAGER = ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS")
OURS = "-fPIE -fstack-protector-strong -fstack-clash-protection -fcf-protection"
GOOD = f"-D_FORTIFY_SOURCE=2 -O2 {OURS}"


def run(args, env=None):
    """ARGS run with ENV in place of the packager's flags and the build's options (CI runs the
    tests with ORVO_SANITIZE=1)."""
    full = {k: v for k, v in os.environ.items()
            if k not in PACKAGER and not k.startswith("ORVO_")} | (env or {})
    return subprocess.run(args, env=full, capture_output=True, text=True, check=False)


def compiles_of(build):
    """{language: the flags of its compile} of a build's compile database."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        return {"C" if e["file"].endswith(".c") else "CXX": shlex.split(e["command"])
                for e in json.load(f)}


def last_of(flags, prefix):
    return [f for f in flags if f.startswith(prefix)][-1]


class CheckTest(unittest.TestCase):
    """scripts/check-hardening against tiny executables and hand-made compile databases."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        source = os.path.join(cls.dir.name, "main.c")
        with open(source, "w") as f:
            f.write("int main(void) { return 0; }\n")
        # lld, which links orvo, writes its program headers otherwise than GNU ld.
        lld = shutil.which("ld.lld-16") or shutil.which("ld.lld")
        if not lld:
            raise RuntimeError("no lld linker (scripts/install-deps installs lld-16)")
        os.symlink(lld, os.path.join(cls.dir.name, "ld.lld"))
        with_lld = [f"-B{cls.dir.name}/", "-fuse-ld=lld"]
        links = {"good": [], "cet": ["-Wl,-z,ibt,-z,shstk"], "no-pie": ["-no-pie"],
                 "lazy": ["-Wl,-z,lazy"], "execstack": ["-Wl,-z,execstack"], "lld": with_lld,
                 "lld-execstack": with_lld + ["-Wl,-z,execstack"]}
        for name, extra in links.items():
            os.makedirs(os.path.join(cls.dir.name, name, "main"))
            link = ["gcc", "-O2", "-fPIE", "-fcf-protection", "-pie", "-Wl,-z,relro,-z,now",
                    "-Wl,-z,noexecstack", *extra, source, "-o",
                    os.path.join(cls.dir.name, name, "main", "orvo")]
            subprocess.run(link, check=True)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def check(self, link, c_flags, cxx_flags, env=None):
        build = os.path.join(self.dir.name, link)
        entries = [{"directory": build, "file": f"/src/{file}", "command":
                    f"{compiler} {flags} -o {file}.o -c /src/{file}"}
                   for file, compiler, flags in (("a.c", "cc", c_flags),
                                                 ("b.cc", "c++", cxx_flags))]
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump(entries, f)
        return run([CHECK, build], env)

    def test_cases(self):
        ipa = "-Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3"
        # (case, executable, C flags, C++ flags, packager flags, passes, says)
        cases = [
            ("without the CET property: not in effect, not counted", "good", GOOD, GOOD, {},
             True, ["has: a position-independent executable, BIND_NOW, GNU_RELRO, a "
                    "non-executable stack\n", "CET is not in effect: the project's objects are "
                    "compiled for it (-fcf-protection)", "Scrt1.o"]),
            ("with the CET property: counted", "cet", GOOD, GOOD, {}, True,
             ["a non-executable stack, CET (IBT, SHSTK)\n"]),
            ("objects not compiled for CET", "good", GOOD.replace(" -fcf-protection", ""), GOOD,
             {}, False, ["1 of 2 compiles lack CET (-fcf-protection), first /src/a.c"]),
            ("not position-independent", "no-pie", GOOD, GOOD, {}, False,
             ["not a position-independent executable"]),
            ("bound lazily", "lazy", GOOD, GOOD, {}, False, ["symbols are bound lazily"]),
            ("an executable stack", "execstack", GOOD, GOOD, {}, False,
             ["the stack is executable"]),
            ("linked by lld", "lld", GOOD, GOOD, {}, True, ["a non-executable stack\n"]),
            ("an executable stack, linked by lld", "lld-execstack", GOOD, GOOD, {}, False,
             ["the stack is executable"]),
            ("-fstack-protector-all followed by ours", "good", GOOD,
             f"-fstack-protector-all {GOOD}", {"CXXFLAGS": "-fstack-protector-all"}, False,
             ["1 of 1 C++ compiles override the packager's CXXFLAGS flag -fstack-protector-all "
              "(-fstack-protector-strong after it), first /src/b.cc"]),
            ("-fstack-protector-all kept", "good", GOOD,
             GOOD.replace("-strong", "-all"), {"CXXFLAGS": "-fstack-protector-all"}, True,
             ["-fstack-protector-all or -fstack-protector-strong", "the packager's CXXFLAGS "
              "as given"]),
            ("the stack protector turned off", "good", GOOD, f"{GOOD} -fno-stack-protector", {},
             False, ["1 of 2 compiles lack the stack protector"]),
            ("a packager's plain -fstack-protector", "good", GOOD,
             GOOD.replace("-strong", ""), {"CXXFLAGS": "-fstack-protector"}, False,
             ["1 of 2 compiles have only -fstack-protector, weaker than "
              "-fstack-protector-strong, first /src/b.cc"]),
            ("stack-clash protection turned off", "good", f"{GOOD} -fno-stack-clash-protection",
             GOOD, {}, False, ["1 of 2 compiles lack stack-clash protection"]),
            ("-O0 with the define", "good", GOOD.replace("-O2", "-O0"), GOOD, {}, False,
             ["1 of 2 compiles lack _FORTIFY_SOURCE in effect"]),
            ("-O0 after -O2", "good", GOOD, f"{GOOD} -O0", {}, False,
             ["1 of 2 compiles lack _FORTIFY_SOURCE in effect"]),
            ("no -O at all", "good", GOOD.replace("-O2 ", ""), GOOD, {}, False,
             ["1 of 2 compiles lack _FORTIFY_SOURCE in effect"]),
            ("the define undone", "good", GOOD, f"{GOOD} -U_FORTIFY_SOURCE", {}, False,
             ["1 of 2 compiles lack _FORTIFY_SOURCE in effect"]),
            ("Release's -O3 after the packager's -O2", "good", f"{GOOD} -O3", f"{GOOD} -O3",
             {"CFLAGS": "-O2", "CXXFLAGS": "-O2"}, True, ["the packager's CFLAGS, CXXFLAGS"]),
            ("the -Wp, form", "good", f"-O2 {ipa} {OURS}", f"-O2 {ipa} {OURS}",
             {"CFLAGS": f"-O2 {ipa}", "CXXFLAGS": f"-O2 {ipa}"}, True, ["_FORTIFY_SOURCE=3"]),
            # gcc applies the macros of -Wp, after every -D.
            ("the -Wp, form before a -D", "good", GOOD, f"-O2 {ipa} {GOOD}",
             {"CXXFLAGS": ipa}, True, ["_FORTIFY_SOURCE=2 or _FORTIFY_SOURCE=3"]),
            ("CPPFLAGS's level reaching the compiles", "good", f"{OURS} -O2 -D_FORTIFY_SOURCE=3",
             f"{OURS} -O2 -D _FORTIFY_SOURCE=3", {"CPPFLAGS": "-D_FORTIFY_SOURCE=3"}, True,
             ["_FORTIFY_SOURCE=3, the packager's CPPFLAGS as given"]),
            ("CPPFLAGS's level reaching no compile", "good", GOOD, GOOD,
             {"CPPFLAGS": "-D_FORTIFY_SOURCE=3"}, False,
             ["1 of 1 C compiles lack the packager's CPPFLAGS flag -D_FORTIFY_SOURCE=3",
              "1 of 1 C++ compiles lack the packager's CPPFLAGS flag -D_FORTIFY_SOURCE=3"]),
            ("a level in CFLAGS alone", "good", f"{GOOD} -D_FORTIFY_SOURCE=3", GOOD,
             {"CFLAGS": "-D_FORTIFY_SOURCE=3"}, True, ["the packager's CFLAGS as given"]),
            ("a packager flag without a kind", "good", GOOD, GOOD,
             {"CFLAGS": "-ffile-prefix-map=/a=."}, False,
             ["lack the packager's CFLAGS flag -ffile-prefix-map=/a=."]),
        ]
        for case, link, c_flags, cxx_flags, env, passes, says in cases:
            with self.subTest(case):
                result = self.check(link, c_flags, cxx_flags, env)
                self.assertEqual(result.returncode, 0 if passes else 1, result.stderr)
                for text in says:
                    self.assertIn(text, result.stdout + result.stderr)
                verdict = result.stdout.splitlines()[0]
                self.assertEqual("CET" in verdict, link == "cet", verdict)


class BuildTest(unittest.TestCase):
    """scripts/build and cmake/hardening.cmake with a packager's flags, on a tiny project."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        os.makedirs(os.path.join(root, "scripts"))
        os.symlink(os.path.join(ROOT, "scripts", "build"), os.path.join(root, "scripts", "build"))
        files = {
            "CMakeLists.txt": f"""cmake_minimum_required(VERSION 3.25)
project(tiny C CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include({ROOT}/cmake/hardening.cmake)
add_executable(orvo main.c twice.cc)
set_target_properties(orvo PROPERTIES ORVO_STATIC_LINK ON
                      RUNTIME_OUTPUT_DIRECTORY ${{CMAKE_BINARY_DIR}}/main)
""",
            "main.c": "int Twice(int);\nint main(void) { return Twice(0); }\n",
            # Without arrays: only -fstack-protector-all gives it a canary.
            "twice.cc": 'extern "C" int Twice(int x) { return x * 2; }\n'}
        for name, text in files.items():
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        self.build = os.path.join(root, "b-release")

    def tearDown(self):
        self.dir.cleanup()

    def scripts_build(self, env):
        result = run([os.path.join(self.dir.name, "scripts", "build")],
                     env | {"ORVO_BUILD_DIR": "b", "ORVO_RELEASE": "1"})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def test_packager_flags(self):
        all_ = DEBIAN | {"CXXFLAGS": DEBIAN["CXXFLAGS"].replace("-strong", "-all")}
        ipa = "-O2 -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3"
        # (case, packager flags, configures, {language: (stack protector, _FORTIFY_SOURCE)})
        cases = [
            ("a stronger stack protector", all_, True,
             {"C": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=2"]),
              "CXX": ("-fstack-protector-all", ["-D_FORTIFY_SOURCE=2"])}),
            ("the same flags again", all_, False,
             {"CXX": ("-fstack-protector-all", ["-D_FORTIFY_SOURCE=2"])}),
            ("changed flags", DEBIAN, True,
             {"CXX": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=2"])}),
            ("a level in CFLAGS alone", {"CFLAGS": "-O2 -D_FORTIFY_SOURCE=3"}, True,
             {"C": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=3"]),
              "CXX": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=2"])}),
            ("a level in CPPFLAGS", {"CPPFLAGS": "-D_FORTIFY_SOURCE=3"}, True,
             {"C": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=3"]),
              "CXX": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=3"])}),
            ("the -Wp, form", {"CFLAGS": ipa, "CXXFLAGS": ipa}, True,
             {"C": ("-fstack-protector-strong", []), "CXX": ("-fstack-protector-strong", [])}),
            ("no packager flags", {}, True,
             {"CXX": ("-fstack-protector-strong", ["-D_FORTIFY_SOURCE=2"])}),
        ]
        cache = os.path.join(self.build, "CMakeCache.txt")
        for case, env, configures, expected in cases:
            with self.subTest(case):
                before = os.stat(cache).st_mtime_ns if os.path.exists(cache) else None
                self.scripts_build(env)
                self.assertEqual(os.stat(cache).st_mtime_ns != before, configures)
                compiles = compiles_of(self.build)
                for language, (protector, fortify) in expected.items():
                    flags = compiles[language]
                    self.assertEqual(last_of(flags, "-fstack-protector"), protector, flags)
                    self.assertEqual([f for f in flags if "_FORTIFY_SOURCE" in f and
                                      not f.startswith("-Wp,")], fortify, flags)
                    self.assertEqual(last_of(flags, "-O"), "-O3", flags)
                canary = "__stack_chk_fail" in run(["nm", f"{self.build}/main/orvo"]).stdout
                self.assertEqual(canary, expected["CXX"][0] == "-fstack-protector-all")
                result = run([CHECK, self.build], env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class PackagerFlagsTest(unittest.TestCase):
    """scripts/packager-flags, which CI runs its packager's build with, with a stub
    dpkg-buildflags."""

    def test_cases(self):
        good = 'echo "export CFLAGS=\\"-O2\\" CXXFLAGS=\\"-O2 -g\\" CPPFLAGS=\\"-DX\\""'
        # (case, the stub's script or None for none, runs the command)
        cases = [
            ("flags", good, True),
            ("dpkg-buildflags fails", "echo 'export CFLAGS=-O2'; exit 2", False),
            ("dpkg-buildflags gives nothing", "true", False),
            ("dpkg-buildflags gives no C++ flags", "echo 'export CFLAGS=-O2'", False),
            ("no dpkg-buildflags", None, False),
        ]
        for case, stub, runs in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as scratch:
                if stub is not None:
                    with open(os.path.join(scratch, "dpkg-buildflags"), "w") as f:
                        f.write(f"#!/bin/sh\n[ \"$DEB_BUILD_MAINT_OPTIONS\" = hardening=+all ]"
                                f" || exit 3\n{stub}\n")
                    os.chmod(os.path.join(scratch, "dpkg-buildflags"), 0o755)
                seen = os.path.join(scratch, "seen")
                result = run(["/bin/bash", os.path.join(ROOT, "scripts", "packager-flags"),
                              "/bin/sh", "-c", f'echo "$CXXFLAGS|$CPPFLAGS" >{seen}'],
                             {"PATH": scratch})
                self.assertEqual(result.returncode == 0, runs, result.stderr)
                self.assertEqual(os.path.exists(seen), runs)
                if runs:
                    with open(seen) as f:
                        self.assertEqual(f.read(), "-O2 -g|-DX\n")
                else:
                    self.assertIn("packager-flags: dpkg-buildflags", result.stderr)


if __name__ == "__main__":
    unittest.main()
