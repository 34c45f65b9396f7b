"""Drives the real dipdesk on a real X display, as a person would.

A test starts its own Xvfb on a free display (optionally with openbox as window manager), starts
the built dipdesk there with Qt's own dialogs (no platform theme), moves the mouse and types
through xdotool at a human pace, and reads back what the program shows through its test probe
(DIPDESK_TEST_PROBE: one JSON line of the visible windows and named widgets for each line asked).

Adding a test of your own: write tests/x11/<what>_test.py like session_test.py,

    from xdrive import run_test

    def steps(x):                       # x is a Desk
        x.wait_window("TForm1")
        x.click("SpeedButtonFileOpen")  # by object name: the centre of the widget
        x.wait_focus("fileNameEdit")
        x.type("bird.bmp")
        x.key("Return")
        x.wait(lambda s: not s.visible("QFileDialog"), "the dialog closes")

    run_test(steps)

and add dipdesk_x11_test(<what>) to tests/x11/CMakeLists.txt (CTest: X11.<what>.none and
X11.<what>.openbox). Every wait fails
after a few seconds with what was awaited and what was on screen; a step's effect is checked
right after the step, so a lost click or key shows as the step that did nothing. The test is
run with and without a window manager; `x.wm` says which. Files: `x.folder` is the program's
working folder (empty at the start, unless run_test's `files` fill it), where the dialogs open.
run_test also takes the display's size (`screen="1024x768"`) and dipdesk's arguments;
`x.screenshot()` reads the screen's pixels and `x.census()` what a screen reader finds in each
window.
"""

import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
STEP_PAUSE = 0.15  # between a person's actions
TYPE_DELAY_MS = 90  # between a person's key strokes
TIMEOUT = 4.0  # seconds an effect may take before the step counts as lost


class State:
    """One answer of the probe."""

    def __init__(self, data):
        self.data = data
        self.focus = data["focus"]
        self.active = data["active"]
        self.modal = data["modal"]
        self.popup = data["popup"]

    def widgets(self, name):
        """Those of that object name; one without a name goes by its class ("TImageView")."""
        return [w for w in self.data["widgets"] + self.data["windows"] if w["name"] == name]

    def widget(self, name):
        found = self.widgets(name)
        return found[0] if found else None

    def visible(self, name):
        return self.widget(name) is not None

    def text(self, name):
        return self.widget(name).get("text")

    def current_tab(self, name="PageControlImage"):
        return self.widget(name)["current"]

    def summary(self):
        windows = ", ".join(f'{w["class"]} "{w.get("title", "")}"' + (" (popup)" if w["popup"]
                            else "") for w in self.data["windows"])
        return (f"windows: {windows}; active: {self.active}; modal: {self.modal}; "
                f"popup: {self.popup}; focus: {self.focus}")


class Desk:
    """A display with dipdesk on it, and a person's hands."""

    def __init__(self, dipdesk, wm, folder, screen="1280x800", arguments=()):
        self.wm = wm
        self.folder = folder
        self.screen = tuple(int(side) for side in screen.split("x"))
        self.arguments = list(arguments)
        self.processes = []
        try:
            self._start(os.path.abspath(dipdesk))
        except BaseException:
            self.close()
            raise

    def _start(self, dipdesk):
        self.display = self._start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.folder, XDG_CONFIG_HOME=self.folder,
                        XDG_RUNTIME_DIR=self.folder, QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="",
                        DIPDESK_TEST_PROBE="1")
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        self.env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                          "suppressions=" + suppressions]))
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(name, None)
        if self.wm:
            self._start_wm()
        self.program = subprocess.Popen([dipdesk, *self.arguments], cwd=self.folder, env=self.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.processes.append(self.program)

    def _start_xvfb(self):
        # -noreset: by default the server resets when its last client leaves, and a client
        # connecting meanwhile (openbox after a check, dipdesk) is refused.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                                 "%dx%dx24" % self.screen, "-nolisten", "tcp"],
                                pass_fds=[write_end], stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:  # Xvfb writes its display number once it is up
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        return ":" + number

    def _start_wm(self):
        log = tempfile.TemporaryFile()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=log)
        self.processes.append(wm)
        deadline = time.monotonic() + 3 * TIMEOUT  # a start, not a person's step: a loaded CI
        while b"_NET_SUPPORTING_WM_CHECK(WINDOW)" not in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                capture_output=True).stdout:
            if wm.poll() is not None or time.monotonic() > deadline:
                log.seek(0)
                raise RuntimeError(f"openbox did not start (exit code {wm.poll()}): "
                                   + log.read().decode(errors="replace"))
            time.sleep(0.05)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # What the program shows.
    def state(self):
        if self.program.poll() is not None:
            raise AssertionError(f"dipdesk ended with exit code {self.program.returncode}")
        self.program.stdin.write(b"?\n")
        self.program.stdin.flush()
        return State(json.loads(self.program.stdout.readline()))

    def census(self):
        """What a screen reader finds: for each visible window its controls and problems."""
        if self.program.poll() is not None:
            raise AssertionError(f"dipdesk ended with exit code {self.program.returncode}")
        self.program.stdin.write(b"a\n")
        self.program.stdin.flush()
        return json.loads(self.program.stdout.readline())["windows"]

    def screenshot(self):
        """The screen's pixels: a function (x, y) -> (red, green, blue). Windows of another depth
        than the screen's (Qt's tool windows are 32-bit) read as black."""
        dump = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              check=True).stdout
        header = struct.unpack(">25I", dump[:100])
        header_size, stride, colours = header[0], header[12], header[19]
        size = header[11] // 8  # bytes a pixel; red, green and blue in its low 24 bits
        start = header_size + 12 * colours
        order = "little" if header[7] == 0 else "big"

        def pixel(x, y):
            at = start + y * stride + size * x
            value = int.from_bytes(dump[at:at + size], order)
            return (value >> 16) & 255, (value >> 8) & 255, value & 255
        return pixel

    def stacking(self):
        """The window manager's windows by title, bottom to top."""
        listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env,
                                capture_output=True, text=True, check=True).stdout
        titles = []
        for window in listed.split("#", 1)[1].split(","):
            name = subprocess.run(["xdotool", "getwindowname", window.strip()], env=self.env,
                                  capture_output=True, text=True).stdout
            titles.append(name.rstrip("\n"))
        return titles

    def wait(self, effect, what, timeout=TIMEOUT):
        """Waits until effect(state) holds; fails naming `what` after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            state = self.state()
            if effect(state):
                return state
            if time.monotonic() > deadline:
                raise AssertionError(f"not seen within {timeout} s: {what}\n  {state.summary()}")
            time.sleep(0.05)

    def wait_window(self, name):
        return self.wait(lambda s: s.active == name, f"{name} is the active window")

    def wait_focus(self, name):
        return self.wait(lambda s: s.focus == name, f"{name} has the focus")

    def wait_exit(self, timeout=TIMEOUT):
        return self.program.wait(timeout=timeout)

    # A person's hands.
    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True)
        time.sleep(STEP_PAUSE)

    def click(self, name, button=1):
        """Moves the mouse to the centre of the named widget (or an (x, y) point) and clicks."""
        if isinstance(name, tuple):
            x, y = name
        else:
            widget = self.wait(lambda s: s.visible(name), f"{name} is on screen").widget(name)
            x, y = widget["x"] + widget["w"] // 2, widget["y"] + widget["h"] // 2
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", str(button))

    def key(self, *keys):
        """Presses keys in xdotool's names: "Return", "Tab", "ctrl+o", "Escape"."""
        for key in keys:
            self.xdotool("key", key)

    def type(self, text):
        self.xdotool("type", "--delay", str(TYPE_DELAY_MS), text)


def run_test(steps, screen="1280x800", files=None, arguments=()):
    """The main of a test script: --dipdesk PATH [--wm openbox]; skips without Xvfb. The display
    is `screen` large; `files` (name: bytes) are written to the working folder first and
    `arguments` given to dipdesk."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--dipdesk", required=True)
    parser.add_argument("--wm", choices=["openbox"])
    program_arguments = arguments
    arguments = parser.parse_args()
    needed = ["Xvfb", "xdotool", "xprop", "xwd"] + ([arguments.wm] if arguments.wm else [])
    missing = [tool for tool in needed if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        sys.exit(SKIP)
    # A test runner's timeout ends the test with SIGTERM: its display and program go with it.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"stopped by signal {number}"))
    with tempfile.TemporaryDirectory(prefix="dipdesk-x11-") as folder:
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
        desk = Desk(arguments.dipdesk, arguments.wm, folder, screen, program_arguments)
        try:
            steps(desk)
        finally:
            desk.close()
