#!/usr/bin/python3
"""Drives kelvo-player1 the way the shell does, speaking the 24-byte wire form from Python:
start it, receive WM_VIEWER_STARTED, post commands and WM_CLOSE, and check that WM_VIEWER_ACTIVE 0
is the last thing it posts. Exits 0 on success; prints what went wrong otherwise."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "winmsg"))
import kelvo_winmsg as wm  # noqa: E402

WAIT = 30  # seconds; generous for a loaded machine


def fail(text):
    print("viewer_peer: " + text, file=sys.stderr)
    sys.exit(1)


def main(viewer):
    with wm.Endpoint() as shell:
        proc = subprocess.Popen([viewer, "0", str(shell.handle), "rvs://127.0.0.1:7139/live/one"],
                                stderr=subprocess.DEVNULL)
        try:
            started = shell.read(WAIT)
            if started is None or started[0] != wm.WM_VIEWER_STARTED:
                fail("expected WM_VIEWER_STARTED, got %r" % (started,))
            viewer_handle = started[1]
            if viewer_handle <= 0 or started[2] != 0:
                fail("WM_VIEWER_STARTED must carry the viewer's handle: %r" % (started,))
            for command in (wm.WM_VIEWER_SEEK, wm.WM_VIEWER_FAST_FORWARD, wm.WM_VIEWER_PLAY):
                if not wm.post(viewer_handle, command, 12):
                    fail("could not post command %d" % command)
            if not wm.post(viewer_handle, wm.WM_CLOSE):
                fail("could not post WM_CLOSE")
            code = proc.wait(WAIT)
        except subprocess.TimeoutExpired:
            fail("viewer did not end after WM_CLOSE")
        finally:
            if proc.poll() is None:
                proc.kill()
        if code != 0:
            fail("exit code %d" % code)
        rest = []
        while True:
            m = shell.read(0.2)  # the viewer has exited: what it posted is already queued
            if m is None:
                break
            rest.append(m)
        if not rest or rest[-1] != (wm.WM_VIEWER_ACTIVE, 0, 0):
            fail("WM_VIEWER_ACTIVE 0 must be the last message, got %r" % (rest,))
        if os.path.exists(wm.endpoint_path(viewer_handle)):
            fail("the viewer left its endpoint behind")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: viewer_peer.py PATH-TO-kelvo-player1")
    sys.exit(main(sys.argv[1]))
