"""A student's first minutes: open a photo by typing its name into Qt's own file dialog, open
sections by mouse and by keys, make the grey page, save it by typing a name, quit. Every click
and key right after a dialog must act at once (the completion list of a kept dialog once stayed
on screen and ate the next click, and Tab stayed dead after Escape)."""

import os
import struct

from xdrive import run_test

WIDTH, HEIGHT = 40, 30


def bmp(width, height):
    """A 24-bit BMP whose pixels differ in every channel."""
    stride = (3 * width + 3) & ~3
    rows = b"".join(bytes(v for x in range(width) for v in ((x * 6) % 256, (y * 8) % 256, 200))
                    + bytes(stride - 3 * width) for y in range(height))
    return (b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
            + rows)


def section_open(name):
    return lambda s: s.visible(name + "Context")


def no_dialog(s):
    return s.modal == "" and s.popup == "" and not any(w["popup"] for w in s.data["windows"])


def pixel_of(inspected):
    """The pixel the inspector's text is about: its first line, "像素 (x, y)，本页 ..."."""
    x, y = inspected[inspected.index("(") + 1:inspected.index(")")].split(", ")
    return int(x), int(y)


def type_file_name(x, name, *keys):
    """Types into the file dialog's name box until its completion list shows, then `keys`."""
    x.wait_focus("fileNameEdit")
    x.type(name)
    x.wait(lambda s: s.popup != "", "the completion list while typing")
    x.key(*keys)
    x.wait(no_dialog, f"the dialog and its completion list gone after {' '.join(keys)}")


def steps(x):
    for name in ("bird.bmp", "bird-grey-old.bmp"):  # the name typed below is completed from these
        with open(os.path.join(x.folder, name), "wb") as file:
            file.write(bmp(WIDTH, HEIGHT))
    x.wait(lambda s: s.visible("Form1") and (s.active == "Form1" or not x.wm), "the window")

    # Open by mouse, the name typed while the completion list shows, Enter.
    x.click("SpeedButtonFileOpen")
    type_file_name(x, "bird.bmp", "Return")
    x.click("PanelTranslate")
    x.wait(section_open("PanelTranslate"), "the first click after the dialog opens 变换")
    x.click("SpeedButtonGray")
    x.wait(lambda s: s.current_tab() == "源图->灰度变换", "the grey page")

    # Keys: Ctrl+number opens a section; Tab walks to a section header, Space opens it.
    x.key("ctrl+3")
    x.wait(section_open("PanelStrech"), "Ctrl+3 opens 拉伸")
    headers = ("PanelFile", "PanelTranslate", "PanelTable", "PanelFilter")
    for _ in range(30):
        x.key("Tab")
        if x.state().focus in headers:
            break
    header = x.wait(lambda s: s.focus in headers, "Tab reaches a section header").focus
    x.key("space")
    x.wait(section_open(header), f"Space opens the section of {header}")

    # Save by keys, the name typed while the completion list shows.
    x.key("ctrl+s")
    type_file_name(x, "bird-grey", "Return")
    x.click("PanelFilter")
    x.wait(section_open("PanelFilter"), "the first click after the save dialog opens 滤波")
    with open(os.path.join(x.folder, "bird-grey.bmp"), "rb") as file:
        saved = file.read()
    assert saved[:2] == b"BM" and len(saved) == 54 + 3 * WIDTH * HEIGHT, len(saved)  # 120 a row
    pixels = saved[54:]
    assert all(pixels[i] == pixels[i + 1] == pixels[i + 2] for i in range(0, len(pixels), 3))

    # A dialog left with Escape, the completion list up: the keys still work at once.
    x.key("ctrl+o")
    type_file_name(x, "bi", "Escape", "Escape")
    focus = x.state().focus
    x.key("Tab")
    x.wait(lambda s: s.focus not in ("", focus), "Tab moves the focus after Escape")
    x.key("ctrl+1")
    x.wait(section_open("PanelFile"), "Ctrl+1 opens 文件")

    # The inspector: a click pins the pixel under the mouse, the arrow keys then nudge it.
    x.key("i")
    x.wait(lambda s: s.visible("InspectorWindow"), "I opens the inspector")
    x.click("TImageView")
    pinned = x.wait(lambda s: s.widget("InspectorFollow")["enabled"], "the click pins a pixel")
    column, row = pixel_of(pinned.text("InspectorText"))
    x.key("Right")
    x.wait(lambda s: pixel_of(s.text("InspectorText")) == (column + 1, row),
           "Right nudges the pinned pixel")

    # The grey page is saved: quitting asks nothing.
    x.key("ctrl+q")
    assert x.wait_exit() == 0


run_test(steps)
