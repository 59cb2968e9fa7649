#!/usr/bin/python3
"""Posted messages spoken from Python: the 24-byte wire form, endpoints, and a small command line.

Kept apart from the C++ code on purpose, so the wire form is checked by an independent speaker.
"""
import os
import random
import socket
import struct
import sys
import time

WIRE = struct.Struct("<Qqq")  # message number (unsigned), wParam, lParam (signed), little-endian
WM_DESTROY, WM_CLOSE, WM_QUIT, WM_KEYUP, WM_USER = 0x0002, 0x0010, 0x0012, 0x0101, 0x0400
WM_VIEWER_SEEK, WM_VIEWER_FAST_FORWARD, WM_VIEWER_REWIND, WM_VIEWER_PLAY = 1028, 1029, 1030, 1031
WM_VIEWER_STARTED, WM_VIEWER_FINISHED, WM_VIEWER_DURATION = 1124, 1224, 1324
WM_VIEWER_POSITION, WM_VIEWER_STREAM_ENDED, WM_VIEWER_BANDWIDTH, WM_VIEWER_ACTIVE = 1334, 1344, 1424, 1434
CREDENTIALS = struct.Struct("iII")  # struct ucred: pid, uid, gid


def endpoint_dir():
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    path = os.path.join(runtime, "kelvo") if runtime else "/tmp/kelvo-%d" % os.getuid()
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path


def endpoint_path(handle):
    return os.path.join(endpoint_dir(), str(handle))


def post(handle, message, wparam=0, lparam=0):
    """Like PostMessage: True when handed over, False (never an exception) when nobody listens."""
    return send_raw(handle, WIRE.pack(message, wparam, lparam))


def send_raw(handle, data):
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as s:
        try:
            s.sendto(data, endpoint_path(handle))
            return True
        except OSError:
            return False


class Endpoint:
    """A bound endpoint under a fresh handle; read() drops wrong sizes and other users' datagrams."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
        while True:
            self.handle = random.randint(1, 0x7FFFFFFF)
            self.path = endpoint_path(self.handle)
            try:
                self.sock.bind(self.path)
                break
            except OSError:
                continue

    def close(self):
        self.sock.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def read(self, timeout):
        """Next valid (message, wParam, lParam), or None when timeout seconds pass first."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data, anc, flags, _ = self.sock.recvmsg(WIRE.size + 1, socket.CMSG_SPACE(CREDENTIALS.size))
            except socket.timeout:
                return None
            uid = None
            for level, kind, payload in anc:
                if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS:
                    uid = CREDENTIALS.unpack(payload[: CREDENTIALS.size])[1]
            if len(data) == WIRE.size and not flags & socket.MSG_TRUNC and uid == os.getuid():
                return WIRE.unpack(data)


def echo(target):
    """Round trip for the C++ tests: announce our handle to target (after a datagram that must be
    dropped), then post back the first valid message we receive."""
    with Endpoint() as ep:
        send_raw(target, b"\0" * 23)
        post(target, WM_USER + 1, ep.handle, -5)
        m = ep.read(30)
        if m is None:
            return 1
        post(target, *m)
        return 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "echo":
        sys.exit(echo(int(sys.argv[2])))
    if len(sys.argv) >= 4 and sys.argv[1] == "post":
        args = [int(a, 0) for a in sys.argv[2:6]]
        sys.exit(0 if post(*args) else 1)
    sys.exit("usage: kelvo_winmsg.py echo HANDLE | post HANDLE MESSAGE [WPARAM [LPARAM]]")
