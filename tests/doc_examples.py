#!/usr/bin/env python3
"""Runs the examples of README.md and docs/*.md against the built programs.

An example is a fenced block whose info string is "sh example":

    ```sh example
    vrn-cs init store.db
    ztl-vrn-build -extract=missing -ver=3500    # exit 1: Invalid target directory missing
    ```

The tool set is installed (`cmake --install`) into a temporary prefix first.
Every example then runs with bash in a fresh empty folder of its own, with
only the installed programs' folder before the system's on PATH, HOME and
TMPDIR inside the temporary folder and none of the tool set's variables set
(so `cd "$(mktemp -d)"` stays inside it too). "/usr/local" in an example is
read as the temporary prefix, since that is where `cmake --install` puts
the programs by default.

Each command (a line, with its continuation lines after a trailing "\\"
and the body of a here-document) must exit 0, or the code its trailing
comment names with "# exit N"; a pipeline's code is that of its last
command. A failing command ends its example; every example is run, and each
failure is reported as FILE:LINE of the command with the command, its exit
code, and the example's output.

Usage: doc_examples.py --cmake CMAKE --build BUILD_DIR FILE_OR_FOLDER...
A folder stands for its README.md and the *.md files of its docs/ folder.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(`{3,}|~{3,})\s*(.*)$")
EXPECTED_EXIT = re.compile(r"#\s*exit\s+(\d+)\b")
HEREDOC = re.compile(r"<<-?\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\1")


class Example:
    def __init__(self, path, line, lines):
        self.path = path  # as shown in reports
        self.line = line  # line number of the first line of the body
        self.lines = lines


def find_examples(path, shown):
    """The marked blocks of one Markdown file."""
    examples = []
    with open(path, encoding="utf-8") as f:
        text = f.read().split("\n")
    i = 0
    while i < len(text):
        m = FENCE.match(text[i])
        if not m:
            i += 1
            continue
        fence, info = m.group(1), m.group(2).split()
        start = i + 1
        j = start
        while j < len(text) and not text[j].startswith(fence):
            j += 1
        if info[:2] == ["sh", "example"]:
            examples.append(Example(shown, start + 1, text[start:j]))
        i = j + 1
    return examples


def commands(example):
    """(line number, command text, expected exit code) for each command."""
    result = []
    lines = example.lines
    i = 0
    while i < len(lines):
        first = i
        line = lines[i]
        if not line.strip() or line.lstrip().startswith("#"):
            i += 1
            continue
        parts = [line]
        while parts[-1].endswith("\\") and i + 1 < len(lines):
            i += 1
            parts.append(lines[i])
        i += 1
        # The expected code is named on the command's own lines, never in
        # the text of a here-document.
        expected = 0
        for part in parts:
            m = EXPECTED_EXIT.search(part)
            if m:
                expected = int(m.group(1))
                break
        for m in HEREDOC.finditer(" ".join(parts)):
            word = m.group(2)
            while i < len(lines) and lines[i].strip() != word:
                parts.append(lines[i])
                i += 1
            if i < len(lines):
                parts.append(lines[i])
                i += 1
        result.append((example.line + first, "\n".join(parts), expected))
    return result


def script(example, prefix, failure):
    """The example as one bash script that checks every command's exit code
    and, on the first wrong one, writes where and why to the file failure."""
    out = ["__vrn_fail() {",
           "  printf '%%s:%%s: exit %%s, expected %%s:\\n%%s\\n' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" > %s"
           % shlex.quote(failure),
           "  exit 1",
           "}"]
    for line, text, expected in commands(example):
        text = text.replace("/usr/local", prefix)
        out.append(text)
        out.append("__vrn_rc=$?; [ \"$__vrn_rc\" -eq %d ] || __vrn_fail %s %d \"$__vrn_rc\" %d %s"
                   % (expected, shlex.quote(example.path), line, expected, shlex.quote(text)))
    return "\n".join(out) + "\n"


def expand(target):
    if os.path.isdir(target):
        files = []
        readme = os.path.join(target, "README.md")
        if os.path.isfile(readme):
            files.append((readme, "README.md"))
        docs = os.path.join(target, "docs")
        if os.path.isdir(docs):
            for name in sorted(os.listdir(docs)):
                if name.endswith(".md"):
                    files.append((os.path.join(docs, name), "docs/" + name))
        return files
    return [(target, os.path.basename(target))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("targets", nargs="+")
    args = parser.parse_args()

    examples = []
    for target in args.targets:
        for path, shown in expand(target):
            examples += find_examples(path, shown)
    if not examples:
        print("no examples found", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="vrn-doc-examples-") as top:
        prefix = os.path.join(top, "prefix")
        install = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if install.returncode != 0:
            print("cmake --install failed:\n" + install.stdout, file=sys.stderr)
            return 1
        failures = 0
        for n, example in enumerate(examples):
            work = os.path.join(top, "example-%d" % n)
            home = os.path.join(work, "home")
            tmp = os.path.join(work, "tmp")
            run = os.path.join(work, "run")
            for d in (home, tmp, run):
                os.makedirs(d)
            env = {
                "PATH": os.path.join(prefix, "bin") + ":/usr/sbin:/usr/bin:/sbin:/bin",
                "HOME": home,
                "TMPDIR": tmp,
                "LANG": "C.UTF-8",
            }
            where = "%s:%d" % (example.path, example.line)
            failure = os.path.join(work, "failure")
            done = subprocess.run(["bash", "-c", script(example, prefix, failure)],
                                  cwd=run, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, timeout=300)
            reason = open(failure).read() if os.path.exists(failure) else ""
            if done.returncode == 0:
                print("ok      " + where)
                continue
            failures += 1
            print("FAILED  " + where + " (the example that begins there)")
            print("  " + (reason.strip() or "exit %d" % done.returncode).replace("\n", "\n  "))
            print("  output of the example:")
            print("    " + done.stdout.rstrip().replace("\n", "\n    "))
        print("%d of %d examples failed" % (failures, len(examples)) if failures else
              "%d examples ran as written" % len(examples))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
