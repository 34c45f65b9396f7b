"""The dipdesk module against dipdesk-cli's bytes, its explanations against the pictures, and
the inputs it refuses. DIPDESK_CLI names the batch tool; PYTHONPATH holds the built module."""
import os
import subprocess
import sys

import numpy as np
import pytest

import dipdesk

CLI = os.environ["DIPDESK_CLI"]
# The batch tool without what the interpreter preloads (the sanitizer build's runtime).
CLI_ENV = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}

PRESETS = [f"filter:{kind}:{size}" for kind in ("blur", "smooth", "median") for size in (3, 5, 7)]
TEMPLATES = {
    "filter:blur:0,-1,0/-1,5,-1/0,-1,0": [[0, -1, 0], [-1, 5, -1], [0, -1, 0]],
    "filter:smooth:2147483647,1,1/1,1,1/1,1,-2147483648": [
        [2147483647, 1, 1], [1, 1, 1], [1, 1, -2147483648]],
    "filter:median:0,3,0,0,0/1,0,0,0,7/0,0,2,0,0/9,0,0,0,0/0,0,0,5,0": [
        [0, 3, 0, 0, 0], [1, 0, 0, 0, 7], [0, 0, 2, 0, 0], [9, 0, 0, 0, 0], [0, 0, 0, 5, 0]],
    "filter:blur:" + "/".join(",".join(str(r * 7 + c - 20) for c in range(7)) for r in range(7)):
        [[r * 7 + c - 20 for c in range(7)] for r in range(7)],
}
POINT_STEPS = ["gray", "equalize", "stretch:60,20,190,235", "stretch:0,0,255,255",
               "stretch:200,30,40,250", "stretch:0,255,0,0"]
SIZES = [(1, 1), (7, 5), (33, 17), (64, 65), (3, 200)]


def random_picture(height, width, seed):
    return np.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=np.uint8)


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True, env=CLI_ENV)
    assert done.returncode == 0, done.stderr
    return done


def cli_result(tmp_path, picture, steps):
    """dipdesk-cli run's BMP of the steps on a BMP of `picture`: its bytes and its pixels."""
    dipdesk.write(tmp_path / "in.bmp", picture)
    cli("run", str(tmp_path / "in.bmp"), str(tmp_path / "out.bmp"), *steps)
    return (tmp_path / "out.bmp").read_bytes()


def bmp_bytes(tmp_path, picture):
    dipdesk.write(tmp_path / "mine.bmp", picture)
    return (tmp_path / "mine.bmp").read_bytes()


@pytest.mark.parametrize("step", POINT_STEPS + PRESETS + list(TEMPLATES) + ["histogram"])
def test_each_step_gives_the_batch_tools_bytes(tmp_path, step):
    for seed, (height, width) in enumerate(SIZES):
        picture = random_picture(height, width, seed)
        expected = cli_result(tmp_path, picture, [step])
        result = dipdesk.run(picture, [step])
        assert bmp_bytes(tmp_path, result) == expected, (height, width)
        np.testing.assert_array_equal(dipdesk.read(tmp_path / "out.bmp"), result)


@pytest.mark.parametrize("steps", [
    ["filter:smooth:5", "gray", "stretch:60,20,190,235", "filter:median:3", "equalize"],
    ["gray", "filter:blur:3", "stretch:60,20,190,235", "equalize", "histogram"]])
def test_a_chain_of_steps_gives_the_batch_tools_bytes(tmp_path, steps):
    picture = random_picture(41, 29, 5)
    assert bmp_bytes(tmp_path, dipdesk.run(picture, steps)) == cli_result(tmp_path, picture, steps)


def test_the_functions_are_their_step_words():
    picture = random_picture(23, 31, 9)
    calls = [
        (dipdesk.gray(picture), "gray"),
        (dipdesk.equalize(picture), "equalize"),
        (dipdesk.stretch(picture, 60, 20, 190, 235), "stretch:60,20,190,235"),
        (dipdesk.stretch(picture, np.int64(9), 8, np.uint8(7), 6), "stretch:9,8,7,6"),
    ]
    calls += [(dipdesk.filter(picture, word.split(":")[1], int(word.split(":")[2])), word)
              for word in PRESETS]
    for word, rows in TEMPLATES.items():
        calls.append((dipdesk.filter(picture, word.split(":")[1], rows), word))
        if all(-2**31 <= v < 2**31 for row in rows for v in row):
            calls.append((dipdesk.filter(picture, word.split(":")[1], np.array(rows)), word))
    for result, word in calls:
        np.testing.assert_array_equal(result, dipdesk.run(picture, [word]), err_msg=word)


def test_strided_views_give_the_bytes_of_their_copies():
    base = random_picture(40, 60, 3)
    views = [base[::-1], base[:, ::-2], base[5:30, 7:50], base[:, :, ::-1],
             np.asfortranarray(base), base.transpose(1, 0, 2),
             np.broadcast_to(base[:1], (9, 60, 3))]
    for view in views:
        copy = np.ascontiguousarray(view)
        for word in ["gray", "equalize", "filter:median:3", "filter:blur:5"]:
            result = dipdesk.run(view, [word])
            assert result.shape == view.shape and result.flags.writeable
            np.testing.assert_array_equal(result, dipdesk.run(copy, [word]), err_msg=word)


def test_the_argument_is_left_as_it_was_and_the_result_is_new():
    picture = random_picture(20, 20, 4)
    kept = picture.copy()
    for function in (dipdesk.gray, dipdesk.equalize):
        result = function(picture)
        result[...] = 0
        np.testing.assert_array_equal(picture, kept)
    np.testing.assert_array_equal(dipdesk.filter(picture, "blur", 3)[:1], picture[:1])


def test_empty_pictures():
    for shape in [(0, 0, 3), (0, 5, 3), (4, 0, 3)]:
        empty = np.zeros(shape, np.uint8)
        for word in ["gray", "equalize", "filter:median:7"]:
            assert dipdesk.run(empty, [word]).size == 0
        assert dipdesk.histogram(empty).sum() == 0


def numpy_gray_levels(picture):
    r, g, b = (picture[..., c].astype(np.int64) for c in range(3))
    return (r * 9798 + g * 19235 + b * 3735) >> 15


def test_histogram_and_gray_level_agree_with_the_formula():
    picture = random_picture(50, 70, 6)
    counts = dipdesk.histogram(picture)
    assert counts.shape == (256,)
    np.testing.assert_array_equal(counts, np.bincount(numpy_gray_levels(picture).ravel(),
                                                      minlength=256))
    np.testing.assert_array_equal(dipdesk.gray(picture)[..., 0], numpy_gray_levels(picture))
    for r, g, b in random_picture(1, 200, 7)[0].tolist() + [[255, 255, 255], [0, 0, 0]]:
        assert dipdesk.gray_level(r, g, b) == (r * 9798 + g * 19235 + b * 3735) >> 15


def test_files_are_read_and_written_as_the_batch_tool_does(tmp_path):
    picture = random_picture(30, 45, 8)
    for name in ["p.png", "p.tif", "p.webp", "p.ppm", "p.bmp"]:
        dipdesk.write(tmp_path / name, picture)
        np.testing.assert_array_equal(dipdesk.read(str(tmp_path / name)), picture, err_msg=name)
        cli("gray", str(tmp_path / name), str(tmp_path / "cli.bmp"))
        assert (tmp_path / "cli.bmp").read_bytes() == bmp_bytes(tmp_path, dipdesk.gray(picture))
    dipdesk.write(tmp_path / "in.bmp", picture)
    for quality in (30, 90):
        cli("gray", "--quality", str(quality), str(tmp_path / "in.bmp"), str(tmp_path / "c.jpg"))
        dipdesk.write(os.fsencode(tmp_path / "m.jpg"), dipdesk.gray(picture), quality)
        assert (tmp_path / "m.jpg").read_bytes() == (tmp_path / "c.jpg").read_bytes()
    cli("gray", str(tmp_path / "c.jpg"), str(tmp_path / "cli.bmp"))
    assert bmp_bytes(tmp_path, dipdesk.gray(dipdesk.read(tmp_path / "c.jpg"))) == \
        (tmp_path / "cli.bmp").read_bytes()


def test_every_thread_count_gives_the_same_bytes(tmp_path):
    script = ("import sys, numpy as np, dipdesk\n"
              "a = np.random.default_rng(1).integers(0, 256, (700, 1100, 3), dtype=np.uint8)\n"
              "sys.stdout.buffer.write(dipdesk.run(a, ['filter:median:5', 'equalize']).tobytes())")
    outputs = [subprocess.run([sys.executable, "-c", script], capture_output=True, check=True,
                              env={**os.environ, "DIPDESK_THREADS": threads}).stdout
               for threads in ("1", "3")]
    assert len(outputs[0]) == 700 * 1100 * 3 and outputs[0] == outputs[1]


# --- explanations -----------------------------------------------------------------------

def truncated_quotient(a, b):
    """a / b truncated toward zero, exact for integers of any size, as C++ divides."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def neighbourhood(channel_plane, x, y, n):
    h = n // 2
    return channel_plane[y - h:y + h + 1, x - h:x + h + 1].astype(np.int64)


def random_pixels(rng, width, height, count):
    return [(int(rng.integers(0, width)), int(rng.integers(0, height))) for _ in range(count)]


def check_level(level, rgb):
    assert (level["red"], level["green"], level["blue"]) == tuple(rgb)
    assert level["sum"] == rgb[0] * 9798 + rgb[1] * 19235 + rgb[2] * 3735
    assert level["gray"] == level["sum"] >> 15


@pytest.mark.parametrize("steps", [[], ["gray"], ["filter:blur:3", "equalize"],
                                   ["stretch:60,20,190,235"], ["stretch:0,10,0,250"],
                                   ["gray", "stretch:200,30,40,250"]])
def test_explain_point_steps(steps):
    picture = random_picture(30, 40, 10)
    source = dipdesk.run(picture, steps[:-1]) if len(steps) > 1 else picture
    result = dipdesk.run(picture, steps) if steps else picture
    levels = numpy_gray_levels(source)
    rng = np.random.default_rng(11)
    for x, y in random_pixels(rng, 40, 30, 20):
        e = dipdesk.explain(steps, picture, x, y)
        assert (e["x"], e["y"]) == (x, y) and e["result"] == tuple(result[y, x].tolist())
        text = dipdesk.explain_text(steps, picture, x, y)
        assert text.startswith(f"像素 ({x}, {y})，本页 40×30\nB G R = "
                               f"{result[y, x, 2]} {result[y, x, 1]} {result[y, x, 0]}\n")
        assert f"结果 B G R = {result[y, x, 2]} {result[y, x, 1]} {result[y, x, 0]}" in text \
            or not steps
        if not steps:
            assert e["kind"] == "source" and e["step"] is None
            assert text.endswith("源图：从文件读入的像素\n")
        elif steps[-1] == "gray":
            assert e["kind"] == "gray"
            check_level(e["source"], source[y, x].tolist())
        elif steps[-1] == "equalize":
            g = int(levels[y, x])
            check_level(e["input"], source[y, x].tolist())
            assert e["count"] == np.count_nonzero(levels == g) and e["total"] == 1200
            assert e["scaled"] == e["cumulative"] * 255 + 0.5
            assert e["entry"] == int(e["scaled"]) == result[y, x, 0]
            assert f"count[{g}] = {e['count']}，像素总数 1200" in text
            assert f"截断取整 → table[{g}] = {e['entry']}" in text
        else:
            r1, s1, r2, s2 = (int(v) for v in steps[-1].split(":")[1].split(","))
            entry = e["entry"]
            assert e["break_points"] == (r1, s1, r2, s2) and entry["level"] == levels[y, x]
            assert entry["value"] == result[y, x, 0]
            if entry["divisor"]:
                assert entry["quotient"] == truncated_quotient(entry["numerator"], entry["divisor"])
                assert entry["value"] == entry["base"] + entry["quotient"]
            assert f"→ table[{entry['level']}] = {entry['value']}" in text


@pytest.mark.parametrize("word", ["filter:blur:3", "filter:smooth:7",
                                  "filter:blur:0,-1,0/-1,5,-1/0,-1,0",
                                  "filter:smooth:2147483647,1,1/1,1,1/1,1,-2147483648"])
def test_explain_the_weighted_average(word):
    picture = random_picture(25, 30, 12)
    result = dipdesk.run(picture, [word])
    rng = np.random.default_rng(13)
    for x, y in random_pixels(rng, 30, 25, 25):
        e = dipdesk.explain([word], picture, x, y)
        n = len(e["template"]) if e["kind"] == "weighted" else 0
        if e["kind"] == "border":
            assert min(x, y, 29 - x, 24 - y) < e["reach"] and e["interior"]
            assert e["result"] == tuple(picture[y, x].tolist())
            continue
        weights = np.array(e["template"], dtype=np.int64)
        assert e["divisor"] == (n * n if (weights < 0).any() else weights.sum())
        text = dipdesk.explain_text([word], picture, x, y, channel="green")
        assert "绿：" in text and "红：" not in text
        for c, name in enumerate(("red", "green", "blue")):
            channel = e["channels"][name]
            values = neighbourhood(picture[..., c], x, y, n)
            assert channel["values"] == values.tolist()
            assert channel["products"] == (values * weights).tolist()
            assert channel["sum"] == int((values * weights).sum())
            assert channel["quotient"] == truncated_quotient(channel["sum"], e["divisor"])
            assert channel["value"] == channel["quotient"] % 256 == result[y, x, c]
            assert channel["wrapped"] == (channel["quotient"] != channel["value"])


@pytest.mark.parametrize("word", ["filter:median:5",
                                  "filter:median:0,3,0,0,0/1,0,0,0,7/0,0,2,0,0/9,0,0,0,0/0,0,0,5,0"])
def test_explain_the_median(word):
    picture = random_picture(20, 26, 14)
    result = dipdesk.run(picture, [word])
    rng = np.random.default_rng(15)
    for x, y in random_pixels(rng, 26, 20, 25):
        e = dipdesk.explain([word], picture, x, y)
        if e["kind"] == "border":
            assert e["reach"] == 2 and e["result"] == tuple(picture[y, x].tolist())
            continue
        weights = np.array(e["template"], dtype=np.int64)
        text = dipdesk.explain_text([word], picture, x, y)
        for c, name in enumerate(("red", "green", "blue")):
            channel = e["channels"][name]
            values = neighbourhood(picture[..., c], x, y, 5)
            samples = (values * weights % 256)[weights != 0].tolist()
            assert channel["values"] == values.tolist() and channel["samples"] == samples
            assert channel["sorted"] == sorted(samples)
            assert channel["value"] == sorted(samples)[len(samples) // 2] == result[y, x, c]
            assert "排序：" + " ".join(
                f"[{v}]" if i == len(samples) // 2 else str(v)
                for i, v in enumerate(channel["sorted"])) in text


# --- refusals ---------------------------------------------------------------------------

PICTURE = random_picture(9, 9, 16)
REFUSALS = [
    (lambda: dipdesk.gray(PICTURE.astype(np.float32)), TypeError, "not of dtype float32"),
    (lambda: dipdesk.gray(PICTURE.astype(np.uint16)), TypeError, "not of dtype uint16"),
    (lambda: dipdesk.gray(PICTURE.tolist()), TypeError, "not list"),
    (lambda: dipdesk.equalize(PICTURE[..., 0]), ValueError, "not of shape (9, 9)"),
    (lambda: dipdesk.gray(np.zeros((4, 4, 4), np.uint8)), ValueError, "shape (4, 4, 4)"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[0] * 3] * 3), ValueError, "所选矩阵元素不能全为零！"),
    (lambda: dipdesk.filter(PICTURE, "smooth", np.zeros((5, 5), int)), ValueError, "全为零"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[1] * 4] * 4), ValueError,
     "a template has 3, 5 or 7 rows"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[1] * 9] * 9), ValueError, "3, 5 or 7 rows"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[1]]), ValueError, "3, 5 or 7 rows"),
    (lambda: dipdesk.filter(PICTURE, "median", [[1, 2, 3]] * 2 + [[1, 2]]), ValueError,
     "a template is square"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[2**31] * 3] * 3), ValueError,
     "'2147483648' is not a 32-bit integer"),
    (lambda: dipdesk.filter(PICTURE, "blur", [[1.5] * 3] * 3), TypeError, "integer, not float"),
    (lambda: dipdesk.filter(PICTURE, "blur", "1 2 1"), TypeError, "rows of integers"),
    (lambda: dipdesk.filter(PICTURE, "blur", 4), ValueError, "a preset size is 3, 5 or 7"),
    (lambda: dipdesk.filter(PICTURE, "sharpen", 3), ValueError, "blur, smooth or median"),
    (lambda: dipdesk.stretch(PICTURE, 60, 20, 256, 235), ValueError,
     "'256' is not a grey level 0..255"),
    (lambda: dipdesk.stretch(PICTURE, -1, 20, 190, 235), ValueError, "'-1' is not a grey level"),
    (lambda: dipdesk.stretch(PICTURE, 1.0, 20, 190, 235), TypeError, "R1 is an integer"),
    (lambda: dipdesk.run(PICTURE, ["grey"]), ValueError, "step 'grey': not gray, equalize"),
    (lambda: dipdesk.run(PICTURE, ["histogram", "gray"]), ValueError,
     "histogram can only be the last step"),
    (lambda: dipdesk.run(PICTURE, []), ValueError, "run needs at least one step"),
    (lambda: dipdesk.run(PICTURE, "gray"), TypeError, ""),
    (lambda: dipdesk.gray_level(0, 256, 0), ValueError, "'256' is not a grey level 0..255"),
    (lambda: dipdesk.gray_level(2**80, 0, 0), ValueError, "is not a grey level"),
    (lambda: dipdesk.explain(["histogram"], PICTURE, 1, 1), ValueError, "makes no page"),
    (lambda: dipdesk.explain(["filter:blur:0,0,0/0,0,0/0,0,0"], PICTURE, 1, 1), ValueError,
     "全为零"),
    (lambda: dipdesk.explain(["gray"], PICTURE, 9, 0), IndexError, "pixel (9, 0) is outside"),
    (lambda: dipdesk.explain_text(["gray"], PICTURE, 0, -1), IndexError, "is outside the 9x9"),
    (lambda: dipdesk.explain_text(["gray"], PICTURE, 0, 0, "alpha"), ValueError, '"red"'),
    (lambda: dipdesk.read("/nonexistent/p.png"), OSError, "Cannot open '/nonexistent/p.png'"),
    (lambda: dipdesk.write("/nonexistent/p.png", PICTURE), OSError, "/nonexistent/p.png"),
    (lambda: dipdesk.write("p.gif", PICTURE), ValueError, "'p.gif' does not end in .bmp"),
    (lambda: dipdesk.write("p.jpg", PICTURE, 101), ValueError, "'101' is not a JPEG quality 0..100"),
    (lambda: dipdesk.write("p.png", PICTURE.astype(bool)), TypeError, "dtype bool"),
]


@pytest.mark.parametrize("call, error, message", REFUSALS)
def test_bad_input_is_refused_with_the_batch_tools_message(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


@pytest.mark.parametrize("word", ["grey", "stretch:1,2,3,256", "filter:blur:4", "filter:sharpen:3",
                                  "filter:blur:1,2/3,4", "filter:median:1,2,3/4,5/6,7,8",
                                  "filter:blur:0,0,0/0,0,0/0,0,0", "filter:smooth:1,x,1/1,1,1/1,1,1"])
def test_a_bad_step_word_gets_the_batch_tools_message(tmp_path, word):
    dipdesk.write(tmp_path / "in.bmp", PICTURE)
    done = subprocess.run([CLI, "run", str(tmp_path / "in.bmp"), str(tmp_path / "o.bmp"), word],
                          capture_output=True, text=True, env=CLI_ENV)
    with pytest.raises(ValueError) as raised:
        dipdesk.run(PICTURE, [word])
    assert done.returncode in (1, 2) and done.stderr.startswith(f"dipdesk-cli: {raised.value}\n")


def test_files_that_are_no_pictures(tmp_path):
    (tmp_path / "text.png").write_text("not a picture")
    (tmp_path / "empty.bmp").write_bytes(b"")
    for name in ["text.png", "empty.bmp", "."]:
        with pytest.raises(OSError) as raised:
            dipdesk.read(tmp_path / name)
        done = subprocess.run([CLI, "gray", str(tmp_path / name), str(tmp_path / "o.bmp")],
                              capture_output=True, text=True, env=CLI_ENV)
        assert done.returncode == 1 and done.stderr == f"dipdesk-cli: {raised.value}\n"


def test_help_reads_as_a_manual():
    assert "numpy.uint8 arrays of shape (H, W, 3) in RGB" in dipdesk.__doc__
    for name in ["gray", "equalize", "stretch", "filter", "run", "histogram", "gray_level",
                 "explain", "explain_text", "read", "write"]:
        assert getattr(dipdesk, name).__doc__.startswith(name + "("), name
