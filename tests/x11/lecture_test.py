"""A lecture hall: the tool windows open beside the main window on a projector's 1024 x 768 and on
a 1920 x 1080 screen, clear of the pages; F11 shows the picture on the whole screen and Escape
brings the window back; the inspected pixel is framed on the picture; the
stretch's break point shows on the histogram within half a second of its last digit, with no
message and no page; a screen reader tells every control of every window apart, a context menu
is a popup menu, and F6 goes into the inspector's text and back. At interface scale 2 the main
window fits the projector's screen with the picture column at least half of it."""

import struct
import time

from xdrive import run_test

WIDTH, HEIGHT = 200, 150
DARK = 30
ORANGE = (230, 120, 0)  # the histogram window's preview
# The histogram chart's plot area inside the chart: its margins left and right.
CHART_LEFT, CHART_RIGHT = 64, 44


def bmp(width, height):
    """A dark grey 24-bit BMP, a lighter band along its top so that its histogram has two peaks."""
    stride = (3 * width + 3) & ~3
    rows = b"".join(bytes((DARK if y < height - 10 else 200) for _ in range(3 * width))
                    + bytes(stride - 3 * width) for y in range(height))
    return (b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
            + rows)


def rect(widget):
    return widget["x"], widget["y"], widget["x"] + widget["w"], widget["y"] + widget["h"]


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def inside(a, screen):
    return a[0] >= 0 and a[1] >= 0 and a[2] <= screen[0] and a[3] <= screen[1]


def window_up(x):
    return x.wait(lambda s: s.visible("Form1") and (s.active == "Form1" or not x.wm)
                  and s.current_tab() == "源图", "the window with the picture")


def open_tool_windows(x):
    """I and H over the picture: both tool windows open."""
    view = window_up(x).widget("ImageSource")
    x.click((view["x"] + view["w"] // 2, view["y"] + view["h"] // 2))
    x.key("i")
    x.wait(lambda s: s.visible("InspectorWindow"), "I opens the inspector")
    x.key("h")  # the window's keys work in its tool windows too
    return x.wait(lambda s: s.visible("InspectorWindow") and s.visible("HistogramWindow"),
                  "H opens the histogram window")


def tool_windows_clear_of_the_pages(x, state):
    pages = rect(state.widget("PageControlImage"))
    tools = [rect(state.widget(name)) for name in ("InspectorWindow", "HistogramWindow")]
    for name, tool in zip(("InspectorWindow", "HistogramWindow"), tools):
        assert inside(tool, x.screen), f"{name} {tool} off the {x.screen} screen"
        assert not overlap(tool, pages), f"{name} {tool} over the pages {pages}"
    return tools


def projector(x):
    state = open_tool_windows(x)
    tool_windows_clear_of_the_pages(x, state)

    # F11: the picture alone on the whole screen (it takes a window manager to make a window
    # full screen), the tool windows above it; Escape: back.
    window = rect(state.widget("Form1"))
    x.key("F11")
    state = x.wait(lambda s: s.visible("FullScreenStage")
                   and (rect(s.widget("FullScreenStage")) == (0, 0) + x.screen or not x.wm),
                   "F11 puts the picture on the whole screen")
    assert state.visible("InspectorWindow") and state.visible("HistogramWindow"), state.summary()
    if x.wm:  # keeping a tool window above its owner is the window manager's work
        order = x.stacking()
        titles = {w["name"]: w["title"] for w in state.data["windows"]}
        for tool in ("InspectorWindow", "HistogramWindow"):
            assert order.index(titles[tool]) > order.index(titles["Form1"]), order
    x.key("Escape")
    x.wait(lambda s: not s.visible("FullScreenStage") and rect(s.widget("Form1")) == window,
           "Escape brings the window back where it was")


def wide_screen(x):
    state = open_tool_windows(x)
    inspector, histogram = tool_windows_clear_of_the_pages(x, state)
    main = rect(state.widget("Form1"))
    assert not overlap(inspector, histogram), "room for both beside the window"
    assert not overlap(inspector, main) and not overlap(histogram, main), "beside, not over it"

    # The pixel under the mouse is framed in white on the dark picture (at 1:1, a ring of
    # screen pixels around it).
    view = state.widget("ImageSource")
    at = (view["x"] + view["w"] // 2 + 5, view["y"] + view["h"] // 2 + 3)
    x.xdotool("mousemove", "--sync", str(at[0]), str(at[1]))
    deadline = time.monotonic() + 2
    while True:
        pixel = x.screenshot()
        ring = [pixel(at[0] + dx, at[1] + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                if (dx, dy) != (0, 0)]
        if all(p == (255, 255, 255) for p in ring) and pixel(*at) == (DARK, DARK, DARK):
            break
        assert time.monotonic() < deadline, f"no white frame around {at}: {ring}"

    # The break point R1 typed: marked on the histogram window's level axis within half a
    # second of its last digit, no message box, no new page.
    x.key("ctrl+3")
    x.click("EditR1")
    x.key("ctrl+a")
    x.type("128")
    typed = time.monotonic()
    chart = x.state().widget("HistogramChart")
    width = chart["w"] - CHART_LEFT - CHART_RIGHT
    column = chart["x"] + CHART_LEFT + int(128.5 * width / 256)
    while True:
        pixel = x.screenshot()
        marked = [y for y in range(chart["y"] + 10, chart["y"] + chart["h"] - 28)
                  if any(pixel(column + dx, y) == ORANGE for dx in (-1, 0, 1))]
        if len(marked) > 20:
            break
        assert time.monotonic() - typed < 0.5, f"no R1 mark at x = {column} within 0.5 s"
    state = x.state()
    assert state.modal == "" and state.current_tab() == "源图", state.summary()

    # What a screen reader finds, a context menu included.
    for window in x.census():
        assert not window["problems"], f'{window["window"]}: {window["problems"]}'
    headers = [c for w in x.census() if w["window"] == "Form1" for c in w["controls"]
               if c["role"] == "Button" and c["expandable"]]
    assert [c["name"] for c in headers if c["expanded"]] == ["拉伸"], headers
    x.click(at, button=3)
    x.wait(lambda s: s.popup != "", "the picture's context menu")
    menus = [w for w in x.census() if w["controls"] and w["controls"][0]["role"] == "PopupMenu"]
    assert menus and not menus[0]["problems"], menus
    assert "界面缩放" in [c["name"] for c in menus[0]["controls"] if c["role"] == "MenuItem"]
    x.key("Escape")
    x.wait(lambda s: s.popup == "", "Escape closes the menu")

    # F6 into the inspector's text, and back.
    x.key("F6")
    x.wait(lambda s: s.focus == "InspectorText" and s.active == "InspectorWindow",
           "F6 puts the keyboard into the inspector's text")
    x.key("F6")
    x.wait(lambda s: s.active == "Form1", "F6 there goes back to the main window")


def projector_at_twice(x):
    state = window_up(x)
    main, picture = rect(state.widget("Form1")), state.widget("PanelImage")
    screen = (x.screen[0] // 2, x.screen[1] // 2)  # in the interface's own pixels
    assert inside(main, screen), f"the window {main} off the {screen} screen"
    assert 2 * picture["w"] >= state.widget("Form1")["w"], "the picture column at least half"


files = {"bird.bmp": bmp(WIDTH, HEIGHT)}
run_test(projector, screen="1024x768", files=files, arguments=["bird.bmp"])
run_test(wide_screen, screen="1920x1080", files=files, arguments=["bird.bmp"])
run_test(projector_at_twice, screen="1024x768", files=files, arguments=["--scale", "2", "bird.bmp"])
