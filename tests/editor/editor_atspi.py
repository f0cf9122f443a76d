#!/usr/bin/python3
"""The settings editor driven as a person would, through the accessibility
tree: on a private X server and a private session bus, pick Turnworm in the
list, type a worm count into its spin button, pick a colour in the colour
dialog, press Apply: the store holds exactly those two values. Reset and
Apply: the defaults again. Two screenshots of the preview differ.

  editor_atspi.py --umbra PATH --work DIR

Exits 77 (skipped) with the reason when a piece it needs is missing.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import time
import tomllib

SKIP = 77
# Generous: a two-core machine under the sanitizers starts GTK slowly.
WAIT = 90.0


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def wait_for(what, probe, timeout=WAIT, every=0.2):
    """The first true value probe() gives, polled until `timeout`."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            value = probe()
        except Exception as e:  # the tree changes under us while it is built
            last = e
            value = None
        if value:
            return value
        time.sleep(every)
    fail(f"timed out waiting for {what}" + (f" (last error: {last})" if last else ""))


class Processes:
    """The processes this test started, ended by their own ids."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, **kw)
        self.started.append(p)
        return p

    def end(self):
        for p in reversed(self.started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def start_x(procs):
    read, write = os.pipe()
    # -noreset: the program's own check for a display closes the server's
    # only client, and a server that resets then refuses the window.
    procs.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        fail("Xvfb gave no display number")
    return ":" + number


def start_bus(procs):
    read, write = os.pipe()
    procs.start(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"], pass_fds=(write,),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        address = f.readline().strip()
    if not address:
        fail("dbus-daemon gave no address")
    return address


def umbra_settings(umbra, env, config):
    """`umbra settings Turnworm` lines with the store in `config`."""
    r = subprocess.run([umbra, "settings", "Turnworm"], env=dict(env, UMBRA_CONFIG_DIR=config),
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail(f"umbra settings Turnworm: {r.stderr}")
    return r.stdout.splitlines()


def stored_keys(config):
    path = os.path.join(config, "Turnworm.toml")
    if not os.path.exists(path):
        return set()
    with open(path, "rb") as f:
        return {field["name"] for field in tomllib.load(f).get("field", [])}


def grab(display, x, y, w, h):
    """The screen's pixels in the rectangle, as RGB bytes."""
    r = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{w}x{h}", "-i",
                        f"{display}+{x},{y}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                       capture_output=True, timeout=60)
    if r.returncode != 0 or len(r.stdout) != w * h * 3:
        fail(f"ffmpeg could not grab the screen: {r.stderr.decode(errors='replace')}")
    return r.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--umbra", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    if importlib.util.find_spec("pyatspi") is None:
        skip("python3-pyatspi is not installed (scripts/setup --tests)")
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "ffmpeg"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    if not any(os.path.exists(os.path.join(d, "at-spi-bus-launcher"))
               for d in ("/usr/libexec", "/usr/lib/at-spi2-core")):
        skip("at-spi2-core is not installed (scripts/setup --tests)")

    shutil.rmtree(args.work, ignore_errors=True)
    config = os.path.join(args.work, "config")
    empty = os.path.join(args.work, "empty")
    os.makedirs(config)
    os.makedirs(empty)

    procs = Processes()
    try:
        display = start_x(procs)
        bus = start_bus(procs)
        env = {k: v for k, v in os.environ.items() if k not in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, GDK_BACKEND="x11", UMBRA_CONFIG_DIR=config,
                   ASAN_OPTIONS="detect_leaks=0")
        # pyatspi finds the accessibility bus through the session bus it is
        # given when it is first imported.
        os.environ.clear()
        os.environ.update(env)
        import pyatspi

        defaults = umbra_settings(args.umbra, env, empty)
        editor = procs.start([args.umbra, "config"], env=env)
        run(pyatspi, args, env, display, config, defaults, editor)
    finally:
        procs.end()
    print("PASS")


def run(pyatspi, args, env, display, config, defaults, editor):
    def alive():
        if editor.poll() is not None:
            fail(f"the editor ended with status {editor.returncode}")
        return True

    def find(node, pred):
        if node is None:
            return None
        if pred(node):
            return node
        for child in node:
            found = find(child, pred)
            if found is not None:
                return found
        return None

    def application():
        alive()
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "umbra" and app.childCount > 0:
                return app
        return None

    def named(role, name, root=None):
        def probe():
            alive()
            return find(root or application(), lambda n: n.getRoleName() == role and n.name == name)
        return wait_for(f"the {role} \"{name}\"", probe)

    def press(button, name="click"):
        action = button.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == name:
                action.doAction(i)
                return
        fail(f"the button \"{button.name}\" has no action {name}: "
             + ", ".join(action.getName(i) for i in range(action.nActions)))

    def window_origin(title):
        """Where the X window of that title is on the screen."""
        geometry = subprocess.run(["xdotool", "search", "--sync", "--name", title, "getwindowgeometry", "--shell"],
                                  env=env, capture_output=True, text=True, timeout=60).stdout
        origin = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
        return int(origin.get("X", 0)), int(origin.get("Y", 0))

    def on_screen(node, title):
        """The node's rectangle on the screen: GTK 4 tells it within its window."""
        x, y, w, h = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        left, top = window_origin(title)
        return left + x, top + y, w, h

    def click(node, title):
        x, y, w, h = on_screen(node, title)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], env=env,
                       check=True, timeout=60)

    def text_of(node):
        t = node.queryText()
        return t.getText(0, t.characterCount)

    def store_changes():
        return [line for line in umbra_settings(args.umbra, env, config) if line not in defaults]

    # Pick Turnworm in the list of modules.
    app = wait_for("the editor in the accessibility tree", application)
    modules = wait_for("the list of modules", lambda: find(application(), lambda n: n.getRoleName() == "list"))
    names = wait_for("the names of the modules", lambda: [c.name for c in modules] if modules.childCount else None)
    if "Turnworm" not in names:
        fail(f"no Turnworm in the list: {names}")
    modules.querySelection().selectChild(names.index("Turnworm"))
    count = named("spin button", "count")
    wait_for("Turnworm's controls", lambda: text_of(count) == "0")

    # Type a count, as into the field.
    editable = count.queryEditableText()
    editable.setTextContents("7")
    wait_for("the count typed", lambda: text_of(count) == "7")

    # The ground colour: its button opens the colour dialog; pick White, Select.
    background = named("filler", "background")
    press(find(background, lambda n: n.getRoleName() == "push button"))
    dialog = wait_for("the colour dialog",
                      lambda: find(application(), lambda n: n.getRoleName() == "dialog"))
    # A swatch's own actions want arguments the accessibility bus cannot
    # give: it is clicked with the pointer, where the tree says it is.
    white = named("radio button", "White", dialog)
    click(white, "^Pick a Color$")
    wait_for("White to be picked", lambda: white.getState().contains(pyatspi.STATE_CHECKED))
    press(find(dialog, lambda n: n.getRoleName() == "push button" and "Select" in n.name))
    wait_for("the colour dialog to close",
             lambda: all(w.getRoleName() != "dialog" for w in application()))

    # Apply: exactly those two values in the store.
    apply = named("push button", "Apply")
    press(apply)
    wait_for("the store to hold the values", lambda: stored_keys(config) == {"count", "background"})
    changes = store_changes()
    want = ["count int32 7", "background color #ffffffff"]
    if changes != want:
        fail(f"the store holds {changes}, not {want}")

    # The preview moves: two screenshots of its area differ.
    left, top, w, h = on_screen(named("image", "GtkPicture"), "^Umbra settings$")
    if w < 16 or h < 16:
        fail(f"the preview is {w}x{h}")
    first = grab(display, left, top, w, h)
    wait_for("the preview to move", lambda: grab(display, left, top, w, h) != first, every=0.5)

    # Reset: the defaults in the controls; Apply: nothing stored.
    press(named("push button", "Reset to defaults"))
    wait_for("the count reset", lambda: text_of(count) == "0")
    press(apply)
    wait_for("the store to be emptied", lambda: stored_keys(config) == set())
    if store_changes():
        fail(f"after Reset and Apply the store still holds {store_changes()}")


if __name__ == "__main__":
    main()
