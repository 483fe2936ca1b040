#!/usr/bin/python3
"""A recording stand-in for a program the tool runs (docker, goreleaser, golangci-lint, go).

    standin.py DIR NAME ARG...

Appends one JSON line to DIR/calls.jsonl: the program's name, its arguments, working directory,
environment (as a table, and as the raw list of entries) and standard input (not read from a
terminal). Then, when DIR/NAME.wait exists, notes "started" in DIR/NAME.started and waits for
SIGINT or SIGTERM, recording it in DIR/NAME.signal; exits with the status in DIR/NAME.status
(default 0), after printing DIR/NAME.output to standard output when it exists, and the pieces of
DIR/NAME.pieces (a JSON list of [descriptor, text]) one write each, in order.
"""

import json
import os
import signal
import sys


def main():
    directory, name, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    stdin = "" if os.isatty(0) else sys.stdin.read()
    # os.environ keeps one of several entries of a name: the raw list shows them all.
    with open("/proc/self/environ", "rb") as f:
        environ = [e.decode(errors="replace") for e in f.read().split(b"\0") if e]
    call = {"program": name, "argv": args, "cwd": os.getcwd(), "env": dict(os.environ),
            "environ": environ, "stdin": stdin}
    with open(os.path.join(directory, "calls.jsonl"), "a") as log:
        log.write(json.dumps(call) + "\n")

    def path(suffix):
        return os.path.join(directory, name + "." + suffix)

    if os.path.exists(path("output")):
        with open(path("output")) as f:
            sys.stdout.write(f.read())
            sys.stdout.flush()
    if os.path.exists(path("pieces")):
        with open(path("pieces")) as f:
            for fd, text in json.load(f):
                os.write(fd, text.encode())
    if os.path.exists(path("wait")):
        received = []

        def note(number, frame):
            received.append(number)

        signal.signal(signal.SIGINT, note)
        signal.signal(signal.SIGTERM, note)
        with open(path("started"), "w") as f:
            f.write("started\n")
        while not received:
            signal.pause()
        with open(path("signal"), "w") as f:
            f.write(signal.Signals(received[0]).name + "\n")
        return 130
    status = 0
    if os.path.exists(path("status")):
        with open(path("status")) as f:
            status = int(f.read().strip())
    return status


if __name__ == "__main__":
    sys.exit(main())
