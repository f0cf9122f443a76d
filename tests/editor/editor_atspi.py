#!/usr/bin/python3
"""The settings editor driven as a person would, through the accessibility
tree, on a private X server and a private session bus; each scenario starts
`umbra config` with a store of its own:

- every control of every module in view at the default 900 x 560, each read
  by its label;
- Turnworm: a worm count typed, a colour picked in the colour dialog, Apply:
  the store holds exactly those two values; the preview moves; Reset and
  Apply: no store file at all;
- Tendril: a time typed in ms stored as exact µs, a value out of range set
  to its bound with a line saying so, garbage keeping Apply off;
- Melt: drop-downs for choices, no control for a key the module never reads;
- the screen saver's page: each hint's example taken by its field, what is
  typed stored in saver.toml;
- the window's size kept for the next editor;
- nothing in the environment drives the editor.

  editor_atspi.py --umbra PATH --work DIR

EDITOR_ONLY=NAME[,NAME...] runs only those scenarios (by function name).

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


def start_bus(procs, runtime):
    read, write = os.pipe()
    # The accessibility bus it starts puts its socket in the runtime folder
    # (else in ~/.cache, shared with every other test on the machine).
    procs.start(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"], pass_fds=(write,),
                env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        address = f.readline().strip()
    if not address:
        fail("dbus-daemon gave no address")
    return address


def umbra_settings(umbra, env, config, module="Turnworm"):
    """`umbra settings MODULE` lines with the store in `config`."""
    r = subprocess.run([umbra, "settings", module], env=dict(env, UMBRA_CONFIG_DIR=config),
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail(f"umbra settings {module}: {r.stderr}")
    return r.stdout.splitlines()


def described_keys(umbra, env, module):
    """The keys of the module's description as `settings --describe` says:
    [{name, type, label, unit, range, used}] in order."""
    r = subprocess.run([umbra, "settings", module, "--describe"], env=env, capture_output=True, text=True,
                       timeout=120)
    if r.returncode != 0:
        fail(f"umbra settings {module} --describe: {r.stderr}")
    keys = []
    for line in r.stdout.splitlines():
        if not line.startswith("  "):
            name, type_, _ = (line.split(" ", 2) + [""])[:3]
            keys.append({"name": name, "type": type_, "label": name, "unit": "", "used": True, "choices": False})
        elif line.startswith("  label: "):
            keys[-1]["label"] = line[9:]
        elif line.startswith("  unit: "):
            keys[-1]["unit"] = line[8:]
        elif line.startswith("  choices:"):
            keys[-1]["choices"] = True
        elif line.startswith("  unused:"):
            keys[-1]["used"] = False
    return keys


def stored_keys(config, module="Turnworm"):
    path = os.path.join(config, module + ".toml")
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
    empty = os.path.join(args.work, "empty")
    os.makedirs(empty)

    procs = Processes()
    try:
        display = start_x(procs)
        runtime = os.path.join(args.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        bus = start_bus(procs, runtime)
        env = {k: v for k, v in os.environ.items() if k not in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime,
                   ASAN_OPTIONS="detect_leaks=0")
        # pyatspi finds the accessibility bus through the session bus it is
        # given when it is first imported.
        os.environ.clear()
        os.environ.update(env)
        import pyatspi

        only = os.environ.get('EDITOR_ONLY', '').split(',')
        for scenario in [s for s in SCENARIOS if only == [''] or s.__name__ in only]:
            print(f"-- {scenario.__name__}", flush=True)
            config = os.path.join(args.work, scenario.__name__)
            os.makedirs(config)
            editor = Editor(pyatspi, procs, args.umbra, dict(env, UMBRA_CONFIG_DIR=config), display, config, empty)
            try:
                scenario(editor)
            finally:
                editor.close()
    finally:
        procs.end()
    print("PASS")


class Editor:
    """One `umbra config` and what a test does with it through the tree."""

    TITLE = "^Umbra settings$"

    def __init__(self, pyatspi, procs, umbra, env, display, config, empty):
        self.pyatspi = pyatspi
        self.procs = procs
        self.umbra = umbra
        self.env = env
        self.display = display
        self.config = config
        self.empty = empty
        self.process = None

    def start(self, module):
        self.close()
        self.process = self.procs.start([self.umbra, "config", module], env=self.env)
        wait_for("the editor in the accessibility tree", self.application)
        return self

    def close(self):
        p = self.process
        self.process = None
        if p is not None and p.poll() is None:
            p.terminate()
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        # The tree forgets the application a moment after it ends.
        if p is not None:
            wait_for("the editor to leave the accessibility tree",
                     lambda: all(a is None or a.name != "umbra" or a.childCount == 0
                                 for a in self.pyatspi.Registry.getDesktop(0)))

    def alive(self):
        if self.process is None or self.process.poll() is not None:
            fail(f"the editor ended with status {self.process.returncode if self.process else '-'}")
        return True

    def application(self):
        self.alive()
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "umbra" and app.childCount > 0:
                return app
        return None

    @staticmethod
    def find(node, pred):
        if node is None:
            return None
        if pred(node):
            return node
        for child in node:
            found = Editor.find(child, pred)
            if found is not None:
                return found
        return None

    @staticmethod
    def find_all(node, pred, out=None):
        out = [] if out is None else out
        if node is None:
            return out
        if pred(node):
            out.append(node)
        for child in node:
            Editor.find_all(child, pred, out)
        return out

    def named(self, role, name, root=None):
        def probe():
            self.alive()
            return self.find(root or self.application(), lambda n: n.getRoleName() == role and n.name == name)
        return wait_for(f"the {role} \"{name}\"", probe)

    def label_holding(self, text):
        def probe():
            self.alive()
            return self.find(self.application(), lambda n: n.getRoleName() == "label" and text in self.text_of(n))
        return wait_for(f"a label saying \"{text}\"", probe)

    def action(self, node, name):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if name not in names:
            fail(f"the {node.getRoleName()} \"{node.name}\" has no action {name}: {names}")
        action.doAction(names.index(name))

    def press(self, button):
        self.action(button, "click")

    def toggle(self, node):
        """A check box's or a switch's own action, whatever GTK calls it."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for name in ("toggle", "activate", "click"):
            if name in names:
                action.doAction(names.index(name))
                return
        # GTK 4.8's check buttons offer none: the pointer, then.
        self.click(node)

    def sensitive(self, node):
        return node.getState().contains(self.pyatspi.STATE_SENSITIVE)

    def window_origin(self):
        geometry = subprocess.run(["xdotool", "search", "--sync", "--name", self.TITLE, "getwindowgeometry", "--shell"],
                                  env=self.env, capture_output=True, text=True, timeout=60).stdout
        origin = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
        return int(origin.get("X", 0)), int(origin.get("Y", 0))

    def extents(self, node):
        """The node's rectangle within its window: (x, y, w, h)."""
        e = node.queryComponent().getExtents(self.pyatspi.WINDOW_COORDS)
        return e.x, e.y, e.width, e.height

    def on_screen(self, node):
        x, y, w, h = self.extents(node)
        left, top = self.window_origin()
        return left + x, top + y, w, h

    def click(self, node, across=0.5):
        """A click with the pointer, `across` of the way along the node."""
        x, y, w, h = self.on_screen(node)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + int(w * across)), str(y + h // 2), "click", "1"],
                       env=self.env, check=True, timeout=60)

    @staticmethod
    def text_of(node):
        t = node.queryText()
        return t.getText(0, t.characterCount)

    def type_into(self, node, text):
        node.queryEditableText().setTextContents(text)
        wait_for(f"\"{text}\" typed into {node.name}", lambda: self.text_of(node) == text)

    def open_module(self, module):
        modules = self.named("list", "Modules")
        names = wait_for("the names of the modules", lambda: [c.name for c in modules] if modules.childCount else None)
        if module not in names:
            fail(f"no {module} in the list: {names}")
        modules.querySelection().selectChild(names.index(module))

    def open_page(self, name):
        tabs = self.named("page tab list", "Tab list")
        names = [c.name for c in tabs]
        if name not in names:
            fail(f"no tab {name}: {names}")
        tabs.querySelection().selectChild(names.index(name))

    def store_changes(self, module="Turnworm"):
        defaults = umbra_settings(self.umbra, self.env, self.empty, module)
        return [line for line in umbra_settings(self.umbra, self.env, self.config, module) if line not in defaults]


INTERACTIVE = ("push button", "check box", "spin button", "combo box", "text", "page tab", "list item",
               "toggle button", "radio button")


# The role a control of each kind has in the tree.
def control_role(key):
    if key["type"] == "bool":
        return "check box"
    if key["type"] == "color":
        return "push button"
    if key["choices"]:
        return "combo box"
    return "spin button"


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def every_control_shows_at_the_default_size(ed):
    """At 900 x 560, every control of every module (the one with the most
    keys among them) lies wholly inside the window and inside the view of
    its scrolled area, named by its label."""
    ed.start("Turnworm")
    frame = ed.named("frame", "Umbra settings")
    size = ed.extents(frame)[2:]
    if size != (900, 560):
        fail(f"the window opens at {size}, not 900 x 560")
    modules = ed.named("list", "Modules")
    names = wait_for("the names of the modules", lambda: [c.name for c in modules] if modules.childCount else None)
    most = 0
    for module in names:
        keys = [k for k in described_keys(ed.umbra, ed.env, module) if k["used"]]
        most = max(most, len(keys))
        ed.open_module(module)
        for key in keys:
            control = ed.named(control_role(key), key["label"])
            pane = wait_for("the controls' scrolled area",
                            lambda: ed.find(ed.application(), lambda n: n.getRoleName() == "scroll pane" and
                                            ed.find(n, lambda c: c == control) is not None))
            box = ed.extents(control)
            if not inside(box, ed.extents(pane)) or not inside(box, ed.extents(frame)):
                fail(f"{module}: the control \"{key['label']}\" at {box} is not wholly in view "
                     f"(its area {ed.extents(pane)}, the window {ed.extents(frame)})")
        # Nothing a person can work is read out by a class name, or not at all.
        unnamed = [f"{n.getRoleName()} \"{n.name}\"" for n in ed.find_all(
            ed.application(), lambda n: n.getRoleName() in INTERACTIVE and
            (not n.name or n.name.startswith(("Gtk", "gtkmm"))))]
        if unnamed:
            fail(f"{module}: controls without a name of their own: {unnamed}")
    if most < 9:
        fail(f"the module with the most keys has {most}: the layout was checked on too few")


def controls_apply_and_reset(ed):
    """Turnworm: a count typed, a colour picked, Apply: the store holds
    exactly those; the preview moves; Reset and Apply: no file at all."""
    ed.start("Turnworm")
    # Each control is of its key's kind and read by its label.
    for key in described_keys(ed.umbra, ed.env, "Turnworm"):
        if key["used"]:
            ed.named(control_role(key), key["label"])
        elif ed.find(ed.application(), lambda n: n.name == key["label"]):
            fail(f"the unused key {key['name']} has a control")
    count = ed.named("spin button", "Worms")
    wait_for("Turnworm's controls", lambda: ed.text_of(count) == "0")
    ed.type_into(count, "7")

    # The ground colour: its button opens the colour dialog; pick White, Select.
    ed.press(ed.named("push button", "Ground"))
    dialog = wait_for("the colour dialog", lambda: ed.find(ed.application(), lambda n: n.getRoleName() == "dialog"))
    # A swatch's own actions want arguments the accessibility bus cannot
    # give: it is clicked with the pointer, where the tree says it is.
    white = ed.named("radio button", "White", dialog)
    ed.click(white)
    wait_for("White to be picked", lambda: white.getState().contains(ed.pyatspi.STATE_CHECKED))
    ed.press(ed.find(dialog, lambda n: n.getRoleName() == "push button" and "Select" in n.name))
    wait_for("the colour dialog to close", lambda: all(w.getRoleName() != "dialog" for w in ed.application()))

    apply = ed.named("push button", "Apply")
    ed.press(apply)
    wait_for("the store to hold the values", lambda: stored_keys(ed.config) == {"count", "background"})
    want = ["count int32 7", "background color #ffffffff"]
    if ed.store_changes() != want:
        fail(f"the store holds {ed.store_changes()}, not {want}")

    # The preview moves: two screenshots of its area differ.
    left, top, w, h = ed.on_screen(ed.named("image", "Preview"))
    if w < 16 or h < 16:
        fail(f"the preview is {w}x{h}")
    first = grab(ed.display, left, top, w, h)
    wait_for("the preview to move", lambda: grab(ed.display, left, top, w, h) != first, every=0.5)

    # Reset: the defaults in the controls; Apply: no record, so no file.
    ed.press(ed.named("push button", "Reset to defaults"))
    wait_for("the count reset", lambda: ed.text_of(count) == "0")
    ed.press(apply)
    path = os.path.join(ed.config, "Turnworm.toml")
    wait_for("the store file to go", lambda: not os.path.exists(path))


def typed_values_are_taken_in_their_unit_and_clamped_aloud(ed):
    """Tendril: a time typed in ms is stored in exact µs; a value above
    its range is set to its bound, and a line says so; garbage keeps Apply
    off and the store untouched."""
    ed.start("Tendril")
    pause = ed.named("spin button", "Curve pause")
    wait_for("the pause shown in ms", lambda: ed.text_of(pause) == "200")
    ed.label_holding("ms, 0 to 10000")
    colours = ed.named("spin button", "Colours")
    apply = ed.named("push button", "Apply")

    ed.type_into(colours, "abc")
    wait_for("Apply to go off", lambda: not ed.sensitive(apply))
    ed.type_into(colours, "0.0005")
    ed.type_into(pause, "0.0005")  # half a µs is no stored value
    wait_for("Apply to stay off", lambda: not ed.sensitive(apply))
    if os.path.exists(os.path.join(ed.config, "Tendril.toml")):
        fail("garbage reached the store")

    # Typed with the focus in the field, then the focus elsewhere: leaving
    # the field takes the value, and Apply taking it again keeps the line.
    ed.click(colours, 0.2)  # into its text, clear of the buttons
    wait_for("the focus in Colours", lambda: colours.getState().contains(ed.pyatspi.STATE_FOCUSED))
    ed.type_into(colours, "99999999")
    ed.click(pause, 0.2)
    ed.label_holding("Colours is at most 65536: set to 65536.")
    ed.type_into(pause, "12.345")
    wait_for("Apply to come on", lambda: ed.sensitive(apply))
    ed.press(apply)
    wait_for("the bound shown", lambda: ed.text_of(colours) == "65536")
    wait_for("the store to hold the values", lambda: stored_keys(ed.config, "Tendril") == {"delay", "ncolors"})
    ed.label_holding("Colours is at most 65536: set to 65536.")
    want = ["delay int32 12345", "ncolors int32 65536"]
    if ed.store_changes("Tendril") != want:
        fail(f"the store holds {ed.store_changes('Tendril')}, not {want}")

    # A time below its range says so in its own unit.
    ed.type_into(pause, "-5")
    ed.press(apply)
    ed.label_holding("Curve pause is at least 0 ms: set to 0 ms.")
    wait_for("the pause at its bound", lambda: ed.text_of(pause) == "0")


def choices_are_drop_downs_and_unused_keys_are_hidden(ed):
    ed.start("Melt")
    keys = described_keys(ed.umbra, ed.env, "Melt")
    for key in keys:
        if key["used"]:
            ed.named(control_role(key), key["label"])
    unused = [k for k in keys if not k["used"]]
    if not unused:
        fail("Melt has no unused key to leave out")
    for key in unused:
        if ed.find(ed.application(), lambda n: n.name == key["label"]):
            fail(f"the unused key {key['name']} has a control")


def saver_page_hints_match_their_checks(ed):
    """The page of the screen saver: each time field's hint names what it
    takes, and its example is taken; one the field refuses keeps Apply off;
    what is typed is stored in saver.toml; tabs are read by their pages."""
    ed.start("Melt")
    ed.named("page tab", "Modules")
    ed.open_page("Screen saver")
    apply = wait_for("the saver page's Apply",
                     lambda: [b for b in ed.find_all(ed.application(), lambda n: n.getRoleName() == "push button"
                                                     and n.name == "Apply")][-1])
    fields = {"Start after": "1s to 1d", "Next module after": "0 (never) or 1s to 1d",
              "Blank after": "0 (never) or 1s to 7d", "Lock after": "0 (never) or 1s to 7d", "Fade": "0s to 10s"}
    for label, range_ in fields.items():
        field = ed.named("text", label)
        hint = ed.label_holding(range_ + ", such as ")
        example = hint.name.split(", such as ", 1)[1]
        ed.type_into(field, example)
        wait_for(f"{label} to take its hint's {example}", lambda: ed.sensitive(apply))
    # What the old hint offered every field, and the start refused.
    start = ed.named("text", "Start after")
    ed.type_into(start, "250ms")
    wait_for("Apply to go off", lambda: not ed.sensitive(apply))
    ed.type_into(start, "5m")
    wait_for("Apply to come back", lambda: ed.sensitive(apply))
    # A lock command is looked for on PATH, as saver --set looks for it.
    lock = ed.named("text", "Lock command")
    ed.type_into(lock, "/nonexistent/locker")
    wait_for("Apply to go off for a missing locker", lambda: not ed.sensitive(apply))
    ed.label_holding("no program /nonexistent/locker")
    ed.type_into(lock, "sh -c true")
    wait_for("Apply to come on for a locker on PATH", lambda: ed.sensitive(apply))
    ed.type_into(ed.named("text", "Fade"), "250ms")
    ed.type_into(ed.named("text", "Next module after"), "90s")
    ed.type_into(ed.named("text", "Blank after"), "0s")
    ed.type_into(ed.named("text", "Lock after"), "1h")
    random = ed.named("check box", "Every module at random")
    if random.getState().contains(ed.pyatspi.STATE_CHECKED):
        ed.toggle(random)
    wait_for("the list of modules to open", lambda: not random.getState().contains(ed.pyatspi.STATE_CHECKED))
    melt = ed.named("check box", "Melt")
    wait_for("the modules to be offered", lambda: ed.sensitive(melt))
    ed.toggle(melt)
    wait_for("Melt ticked", lambda: melt.getState().contains(ed.pyatspi.STATE_CHECKED))
    wait_for("Apply to come on", lambda: ed.sensitive(apply))
    ed.press(apply)
    path = os.path.join(ed.config, "saver.toml")
    want = {"timeout": "5m", "cycle": "90s", "blank_after": "0s", "lock_after": "1h", "fade": "250ms",
            "lock_command": "sh -c true", "modules": "Melt"}

    def stored():
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            got = tomllib.load(f)
        return all(got.get(k) == v for k, v in want.items())
    wait_for(f"saver.toml to hold {want}", stored)


def the_window_keeps_its_size(ed):
    ed.start("Peaks")
    frame = ed.named("frame", "Umbra settings")
    subprocess.run(["xdotool", "search", "--sync", "--name", Editor.TITLE, "windowsize", "1000", "700"],
                   env=ed.env, check=True, timeout=60)
    wait_for("the window at 1000 x 700", lambda: ed.extents(frame)[2:] == (1000, 700))
    kept = os.path.join(ed.config, "editor-window")
    wait_for("the size kept", lambda: os.path.exists(kept) and open(kept).read().strip() == "1000x700")
    ed.start("Peaks")
    frame = ed.named("frame", "Umbra settings")
    wait_for("the window opened again at 1000 x 700", lambda: ed.extents(frame)[2:] == (1000, 700))


def nothing_in_the_environment_drives_the_editor(ed):
    """The switch an earlier editor took from the environment (type into the
    controls, Apply, close) is no more."""
    ed.env["UMBRA_EDITOR_SCRIPT"] = "count=7"
    try:
        ed.start("Turnworm")
        ed.named("spin button", "Worms")
        time.sleep(2)
        ed.alive()
        if os.path.exists(os.path.join(ed.config, "Turnworm.toml")):
            fail("the environment changed the store")
    finally:
        del ed.env["UMBRA_EDITOR_SCRIPT"]


SCENARIOS = [
    nothing_in_the_environment_drives_the_editor,
    every_control_shows_at_the_default_size,
    controls_apply_and_reset,
    typed_values_are_taken_in_their_unit_and_clamped_aloud,
    choices_are_drop_downs_and_unused_keys_are_hidden,
    saver_page_hints_match_their_checks,
    the_window_keeps_its_size,
]


if __name__ == "__main__":
    main()
