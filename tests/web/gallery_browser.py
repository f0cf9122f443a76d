#!/usr/bin/env python3
"""Makes a gallery with `umbra gallery`, serves it on 127.0.0.1 and drives
headless Chromium over it through the DevTools protocol.

  live:     every card's canvas shows pixels the module drew; changing a
            control restarts the module with the new setting, and the card's
            `umbra settings` line, run by the real `umbra` in a fresh store,
            stores exactly the values the page shows; a value out of range
            is set to its bound; the copy button copies the line; the page
            logs no error; frame times (requestAnimationFrame deltas) with
            all modules running are reported.
  recorded: the gallery made without the WebAssembly program shows an
            animated WebP per card, says so, and logs no error.
  both:     the controls follow `umbra settings MODULE --describe`: choices
            as drop-downs with their names, ranges as min and max, keys the
            module does not use hidden.

Exit status: 0 passed, 1 failed, 77 skipped (no Chromium, or for `live` no
WebAssembly program in this build). The whole run is bounded by --timeout.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

SKIP = 77


class Failure(Exception):
    pass


class Deadline:
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def left(self):
        left = self.end - time.monotonic()
        if left <= 0:
            raise Failure("the test ran out of time")
        return left


class WebSocket:
    """Just enough of RFC 6455 for the DevTools protocol: text frames, client
    masking, fragments, ping and close."""

    def __init__(self, url, timeout):
        parts = urllib.parse.urlparse(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                   "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("the DevTools connection closed during the handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise Failure("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the DevTools connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send_frame(self, opcode, payload):
        header = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def recv(self, timeout):
        self.sock.settimeout(timeout)
        message = b""
        while True:
            first, second = self._read(2)
            opcode, final = first & 0x0F, first & 0x80
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            if opcode == 0x9:
                self._send_frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise Failure("DevTools closed the connection")
            if opcode in (0x1, 0x0):
                message += payload
                if final:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class DevTools:
    """Commands and events of one page target."""

    def __init__(self, url, deadline):
        self.deadline = deadline
        self.ws = WebSocket(url, timeout=min(10, deadline.left()))
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self.ws.recv(timeout=self.deadline.left()))
            except socket.timeout:
                raise Failure(f"no answer from the browser to {method}")
            if message.get("id") == wanted:
                if "error" in message:
                    raise Failure(f"{method} failed: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise Failure(f"page script failed: {text}\n  in: {expression[:200]}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        end = time.monotonic() + min(seconds, self.deadline.left())
        value = None
        while time.monotonic() < end:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.1)
        raise Failure(f"timed out waiting for {what} (last value: {value!r})")

    def errors(self):
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                found.append("exception: " + (details.get("exception", {}).get("description") or details.get("text", "")))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                args = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                found.append(f"console.{params['type']}: {args}")
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                found.append(f"log: {entry.get('text')} {entry.get('url', '')}".strip())
        return found

    def warnings(self):
        return [" ".join(str(a.get("value", "")) for a in e["params"].get("args", []))
                for e in self.events
                if e["method"] == "Runtime.consoleAPICalled" and e["params"].get("type") == "warning"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".webp": "image/webp", ".css": "text/css",
                      ".html": "text/html"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find_chromium():
    for name in (os.environ.get("UMBRA_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def start_chromium(binary, profile, deadline):
    args = [binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--remote-debugging-port=0", "--window-size=1920,1600"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    args.append("about:blank")
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    port_file = os.path.join(profile, "DevToolsActivePort")
    end = time.monotonic() + min(30, deadline.left())
    while time.monotonic() < end:
        if process.poll() is not None:
            raise Failure("chromium ended at start: " + process.stderr.read().decode(errors="replace")[-2000:])
        try:
            with open(port_file) as f:
                lines = f.read().split()
            if lines:
                return process, int(lines[0])
        except (OSError, ValueError):
            pass
        time.sleep(0.1)
    raise Failure("chromium did not open its DevTools port")


def stop(process):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:
            pass


def page_target(port, deadline):
    end = time.monotonic() + min(15, deadline.left())
    while time.monotonic() < end:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
                for target in json.load(r):
                    if target.get("type") == "page" and "webSocketDebuggerUrl" in target:
                        return target["webSocketDebuggerUrl"]
        except OSError:
            pass
        time.sleep(0.1)
    raise Failure("no page target in chromium")


# Page-side helpers: pixels of a card that differ from the built-in screen
# picture the view starts with, and a control change as a user makes it.
HELPERS = r"""
window.__test = {
  card(i) { return umbraGallery.cards[i]; },
  show(i) { this.card(i).element.scrollIntoView({block: 'center'}); return true; },
  modulePixels(i) {
    const card = this.card(i);
    const info = umbraGallery.info(card);
    const w = card.canvas.width, h = card.canvas.height;
    const shown = card.context.getImageData(0, 0, w, h).data;
    const screen = new Uint8Array(Module.HEAPU8.buffer, Module._umbra_web_screen(w, h), w * h * 4);
    let differ = 0, opaque = true;
    for (let p = 0; p < w * h * 4; p += 4) {
      if (shown[p] !== screen[p] || shown[p + 1] !== screen[p + 1] || shown[p + 2] !== screen[p + 2]) ++differ;
      if (shown[p + 3] !== 255) opaque = false;
    }
    return {differ: differ, total: w * h, opaque: opaque, draws: info.draws, generation: info.generation,
            visible: info.visible};
  },
  controls(i) {
    return Array.from(this.card(i).element.querySelectorAll('.settings [data-type]'))
      .map(e => ({name: e.name, type: e.dataset.type, value: e.type === 'checkbox' ? e.checked : e.value}));
  },
  change(i, name, value) {
    const input = this.card(i).element.querySelector('.settings [name="' + name + '"]');
    if (input.type === 'checkbox') input.checked = value; else input.value = value;
    input.dispatchEvent(new Event('input', {bubbles: true}));
    input.dispatchEvent(new Event('change', {bubbles: true}));
    return true;
  },
  // What each control offers, as the page built it from the description.
  described(i) {
    return Array.from(this.card(i).element.querySelectorAll('.settings [data-type]')).map(e => ({
      name: e.name, type: e.dataset.type, hidden: e.type === 'hidden', tag: e.tagName.toLowerCase(),
      options: e.tagName === 'SELECT' ? Array.from(e.options).map(o => [Number(o.value), o.textContent]) : null,
      min: e.getAttribute('min'), max: e.getAttribute('max'),
      scale: e.dataset.scale ? Number(e.dataset.scale) : 1,
      // A drop-down's chosen name as wide as the font draws it, and the room
      // the drop-down has for it (its width less padding and arrow).
      choiceWidth: e.tagName === 'SELECT' ? (() => {
        const c = document.createElement('canvas').getContext('2d');
        const style = getComputedStyle(e);
        c.font = style.font;
        return Math.max(...Array.from(e.options).map(o => c.measureText(o.textContent).width));
      })() : null,
      room: e.tagName === 'SELECT' ? e.clientWidth - 28 : null,
      unit: e.closest('label') && e.closest('label').querySelector('.unit')
        ? e.closest('label').querySelector('.unit').textContent : null,
      title: e.closest('label') ? e.closest('label').title : null,
      label: e.closest('label') ? e.closest('label').querySelector('.name').textContent : null,
    }));
  },
  // The settings the card shows, as `umbra settings` prints them.
  shown(i) {
    return Array.from(this.card(i).element.querySelectorAll('.settings [data-type]')).map(e => {
      let value = e.value;
      if (e.type === 'checkbox') value = e.checked ? 'true' : 'false';
      else if (e.type === 'color') value = e.value + Number(e.dataset.alpha).toString(16).padStart(2, '0');
      // A time in ms or s as the store keeps it, in µs.
      else if (e.dataset.scale && value !== '') value = String(Math.round(Number(value) * Number(e.dataset.scale)));
      return e.name + ' ' + e.dataset.type + (value === '' ? '' : ' ' + value);
    });
  },
  line(i) { return this.card(i).element.querySelector('.command .line').textContent; },
  copyable(i) { return !this.card(i).element.querySelector('.command .copy').disabled; },
  copyText(i) { return this.card(i).element.querySelector('.command .copy').textContent; },
  status(i) { return this.card(i).element.querySelector('.status').textContent; },
  copyButton(i) {
    const r = this.card(i).element.querySelector('.command .copy').getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  },
  saved(i) { return umbraGallery.info(this.card(i)).saved; },
  generation(i) { return umbraGallery.info(this.card(i)).generation; },
};
true
"""


def wait_module_pixels(tools, index, name, least, seconds):
    expression = f"(() => {{ const r = __test.modulePixels({index}); return r.draws > 0 && r.differ >= {least} ? r : null; }})()"
    try:
        return tools.wait_for(expression, seconds, f"{name} to draw")
    except Failure:
        raise Failure(f"{name}: the canvas shows no module pixels: {tools.evaluate(f'__test.modulePixels({index})')}")


def check_restart(tools, index, name, field, value, expected_line):
    before = tools.evaluate(f"__test.generation({index})")
    tools.evaluate(f"__test.change({index}, {json.dumps(field)}, {json.dumps(value)})")
    tools.wait_for(f"__test.generation({index}) > {before}", 15, f"{name} to restart after {field} changed")
    saved = tools.evaluate(f"__test.saved({index})")
    if expected_line is not None and expected_line not in saved.splitlines():
        raise Failure(f"{name}: after {field} changed the module saved\n{saved}\nwithout the line {expected_line!r}")


def changed_value(control):
    """A new value for a module's own control, and the line its SaveState
    should then write."""
    name, kind, value = control["name"], control["type"], control["value"]
    if kind == "bool":
        return (not value), f"{name} bool {'false' if value else 'true'}"
    if kind == "color":
        new = "#336699" if value.lower() != "#336699" else "#996633"
        r, g, b = (int(new[i:i + 2], 16) for i in (1, 3, 5))
        return new, f"{name} color {r} {g} {b} 255"
    return None, None


class Settings:
    """The real `umbra settings` in a store of its own (XDG_CONFIG_HOME), so
    that the user's settings are neither read nor changed."""

    def __init__(self, umbra, folder, deadline):
        self.umbra = umbra
        self.folder = folder
        self.deadline = deadline
        self.runs = 0

    def run(self, arguments, config):
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        env.pop("UMBRA_CONFIG_DIR", None)  # it would come before XDG_CONFIG_HOME
        done = subprocess.run([self.umbra, "settings", *arguments], env=env, capture_output=True, text=True,
                              timeout=min(30, self.deadline.left()))
        if done.returncode != 0:
            raise Failure(f"umbra settings {shlex.join(arguments)} failed ({done.returncode}): {done.stderr}")
        return done.stdout

    def fresh(self):
        self.runs += 1
        config = os.path.join(self.folder, f"config-{self.runs}")
        os.makedirs(config)
        return config

    def describe(self, module):
        """{key: {type, value, choices, range, unused}} from --describe."""
        keys = {}
        key = None
        for line in self.run([module, "--describe"], self.fresh()).splitlines():
            if not line.startswith("  "):
                name, kind, value = (line.split(" ", 2) + [""])[:3]
                key = keys[name] = {"type": kind, "value": value, "choices": None, "range": None, "unused": False}
            elif line.startswith("  choices: "):
                key["choices"] = [[int(v), n] for v, n in
                                  (c.split(" = ", 1) for c in line[len("  choices: "):].split(", "))]
            elif line.startswith("  range: "):
                key["range"] = line[len("  range: "):]
            elif line.startswith("  label: "):
                key["label"] = line[len("  label: "):]
            elif line.startswith("  meaning: "):
                key["meaning"] = line[len("  meaning: "):]
            elif line.startswith("  unit: "):
                key["unit"] = line[len("  unit: "):]
            elif line.startswith("  unused: "):
                key["unused"] = True
        return keys


def bounds(text):
    """The min and max attributes a range of --describe gives."""
    if text is None:
        return None, None
    if " to " in text:
        low, high = text.split(" to ")
        return low, high
    if text.startswith("at least "):
        return text[len("at least "):], None
    if text.startswith("at most "):
        return None, text[len("at most "):]
    raise Failure(f"a range --describe prints that the test does not know: {text!r}")


def check_described_controls(tools, names, settings):
    """Every card's controls say what its module's description says."""
    seen = {"select": 0, "hidden": 0, "range": 0}
    for index, name in enumerate(names):
        keys = settings.describe(name)
        controls = tools.evaluate(f"__test.described({index})")
        if [c["name"] for c in controls] != list(keys):
            raise Failure(f"{name}: controls {[c['name'] for c in controls]}, but the module's keys are {list(keys)}")
        for control in controls:
            key = keys[control["name"]]
            where = f"{name}: {control['name']}"
            if key["unused"] or key["type"].startswith("data"):
                if not control["hidden"]:
                    raise Failure(f"{where}: the module does not use it, but the page shows a control")
                seen["hidden"] += 1
                continue
            if control["hidden"]:
                raise Failure(f"{where}: hidden, but the module uses it")
            if key["choices"] is not None:
                if control["tag"] != "select" or control["options"] != key["choices"]:
                    raise Failure(f"{where}: choices {key['choices']} shown as {control['tag']} {control['options']}")
                seen["select"] += 1
            if control["choiceWidth"] is not None and control["choiceWidth"] > control["room"]:
                raise Failure(f"{where}: a choice {control['choiceWidth']:.0f} px wide is cut off in "
                              f"{control['room']} px")
            # A time in µs shows in ms or s, its bounds with it.
            unit = key.get("unit")
            if unit == "µs":
                unit = {1000: "ms", 1000000: "s"}.get(control["scale"])
                seen["time"] = seen.get("time", 0) + 1
            elif control["scale"] != 1:
                raise Failure(f"{where}: scaled by {control['scale']}, but no time in µs")
            low, high = bounds(key["range"])
            shown = tuple(None if v is None else float(v) * control["scale"] for v in (control["min"], control["max"]))
            if shown != tuple(None if v is None else float(v) for v in (low, high)):
                raise Failure(f"{where}: range {key['range']!r}, but min {control['min']!r} and max {control['max']!r}"
                              f" in units of {control['scale']}")
            seen["range"] += low is not None or high is not None
            if control["unit"] != unit:
                raise Failure(f"{where}: unit {unit!r}, shown {control['unit']!r}")
            label = f"{key['label']} {control['name']}" if "label" in key else control["name"]
            if control["label"] != label or not control["title"].startswith(key.get("meaning", "")):
                raise Failure(f"{where}: labelled {control['label']!r} with the tooltip {control['title']!r}, "
                              f"but described as {key.get('label')!r}: {key.get('meaning')!r}")
        line = tools.evaluate(f"__test.line({index})")
        if line != f"umbra settings {shlex.quote(name)} --reset":
            raise Failure(f"{name}: the card shows its defaults, but its line is {line!r}")
    if not all(seen.values()) or "time" not in seen:
        raise Failure(f"no card has each kind of described control: {seen}")
    print(f"  controls as described: {seen['select']} drop-downs, {seen['range']} ranges, "
          f"{seen['hidden']} keys hidden")


def check_line(tools, index, name, settings, defaults):
    """The card's line, run in a fresh store, stores what the page shows, and
    sets exactly the keys that differ from the defaults."""
    line = tools.evaluate(f"__test.line({index})")
    shown = tools.evaluate(f"__test.shown({index})")
    words = shlex.split(line)
    if words[:3] != ["umbra", "settings", name]:
        raise Failure(f"{name}: the line is not umbra settings {name} ...: {line!r}")
    sets = words[3:]
    if len(sets) % 2 or any(w != "--set" for w in sets[0::2]):
        raise Failure(f"{name}: the line holds more than --set KEY=VALUE: {line!r}")
    changed = [s.split(" ", 1)[0] for s, d in zip(shown, defaults) if s != d]
    if [a.split("=", 1)[0] for a in sets[1::2]] != changed:
        raise Failure(f"{name}: the line {line!r} does not set exactly the keys changed, {changed}")
    config = settings.fresh()
    settings.run(words[2:], config)
    printed = settings.run([name], config).splitlines()
    if printed != shown:
        raise Failure(f"{name}: after {line!r}, umbra settings prints\n  " + "\n  ".join(printed) +
                      "\nbut the page shows\n  " + "\n  ".join(shown))
    return line


def numeric_change(control, current):
    """A value in the control's range other than `current`, typed as a
    person might (a double with a trailing zero), and the value the page
    should then show."""
    if control["type"] == "int32" and control["scale"] != 1:
        # A time: one more of the unit shown (as `current` is stored, in µs).
        value = int(current) + control["scale"]
        if control["max"] is not None and value > float(control["max"]) * control["scale"]:
            value = int(current) - control["scale"]
        typed = value / control["scale"]
        return (str(int(typed)) if typed == int(typed) else repr(typed)), str(value)
    if control["type"] == "int32":
        value = int(current) + 1
        if control["max"] is not None and value > int(control["max"]):
            value = int(current) - 1
        return str(value), str(value)
    value = float(current) + 0.125
    if control["max"] is not None and value > float(control["max"]):
        value = float(current) - 0.125
    return f"{value:.4f}", repr(value)


def change_and_check(tools, index, name, settings):
    """Changes one number, one drop-down and one check box or colour of the
    card, the line following each change."""
    defaults = tools.evaluate(f"__test.shown({index})")
    controls = tools.evaluate(f"__test.described({index})")
    values = dict(line.split(" ", 2)[::2] for line in defaults)
    changes = 0
    number = next((c for c in controls if not c["hidden"] and c["tag"] == "input" and c["type"] in
                   ("int32", "float", "double")), None)
    if number:
        typed, shows = numeric_change(number, values[number["name"]])
        line = f"{number['name']} int32 {shows}" if number["type"] == "int32" else None
        check_restart(tools, index, name, number["name"], typed, line)
        now = dict(l.split(" ", 2)[::2] for l in tools.evaluate(f"__test.shown({index})"))[number["name"]]
        if now != shows:
            raise Failure(f"{name}: {number['name']} typed {typed} shows {now!r}, not {shows!r}")
        changes += 1
    choice = next((c for c in controls if not c["hidden"] and c["tag"] == "select"), None)
    if choice:
        other = next(v for v, _ in reversed(choice["options"]) if str(v) != values[choice["name"]])
        check_restart(tools, index, name, choice["name"], str(other), f"{choice['name']} int32 {other}")
        changes += 1
    for control in tools.evaluate(f"__test.controls({index})"):
        value, line = changed_value(control)
        if value is not None and not next(c for c in controls if c["name"] == control["name"])["hidden"]:
            check_restart(tools, index, name, control["name"], value, line)
            changes += 1
            break
    if changes == 0:
        raise Failure(f"{name}: no control to change")
    return check_line(tools, index, name, settings, defaults)


def check_bounds_and_copy(tools, names, settings):
    """A number above its max is set to the max, visibly; a control with no
    number in it leaves the line that of the settings running and not to be
    copied; the copy button copies the line."""
    # A plain number and a time in ms or s, each typed above its max.
    for time in (False, True):
        index, control = next(((i, c) for i, n in enumerate(names) for c in tools.evaluate(f"__test.described({i})")
                               if not c["hidden"] and c["tag"] == "input" and c["max"] is not None
                               and c["type"] == "int32" and (c["scale"] != 1) == time), (None, None))
        if index is None:
            raise Failure(f"no card has a whole number with a maximum{' in ms or s' if time else ''}")
        name, key = names[index], control["name"]
        stored_max = str(round(float(control["max"]) * control["scale"]))
        unit = " " + control["unit"] if time else ""
        tools.evaluate(f"__test.show({index})")
        above = "99999999999"  # beyond int32 too: still set to the max
        check_restart(tools, index, name, key, above, f"{key} int32 {stored_max}")
        shown = dict(l.split(" ", 2)[::2] for l in tools.evaluate(f"__test.shown({index})"))
        status = tools.evaluate(f"__test.status({index})")
        said = f"{key} is at most {control['max']}{unit}: set to {control['max']}{unit}."
        if shown[key] != stored_max or said not in status:
            raise Failure(f"{name}: {key}={above} above its max {control['max']}: shows {shown[key]!r}, says "
                          f"{status!r}, not {said!r}")
        line = tools.evaluate(f"__test.line({index})")
        if f"--set {key}={stored_max}" not in line:
            raise Failure(f"{name}: after {key} was set to its max the line is {line!r}")

    tools.evaluate(f"__test.change({index}, {json.dumps(key)}, '')")
    if tools.evaluate(f"__test.copyable({index})") or tools.evaluate(f"__test.line({index})") != line:
        raise Failure(f"{name}: with {key} empty the line changed or can still be copied")
    tools.evaluate(f"__test.change({index}, {json.dumps(key)}, {json.dumps(control['max'])})")
    if not tools.evaluate(f"__test.copyable({index})"):
        raise Failure(f"{name}: the line cannot be copied after {key} was mended")

    # A click as a person makes it, on the button.
    origin = tools.evaluate("location.origin")
    tools.call("Browser.grantPermissions", origin=origin,
               permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
    tools.call("Emulation.setFocusEmulationEnabled", enabled=True)
    tools.evaluate(f"__test.show({index})")
    at = tools.evaluate(f"__test.copyButton({index})")
    for kind in ("mousePressed", "mouseReleased"):
        tools.call("Input.dispatchMouseEvent", type=kind, x=at["x"], y=at["y"], button="left", clickCount=1)
    copied = tools.wait_for(f"__test.card({index}).copied", 10, f"{name}'s line to be copied")
    clipboard = tools.evaluate("navigator.clipboard.readText()")
    if copied != line or clipboard != line:
        raise Failure(f"{name}: copied {copied!r}, the clipboard holds {clipboard!r}, the line is {line!r}")
    # The button says it, then is the Copy button again.
    if tools.evaluate(f"__test.copyText({index})") != "Copied":
        raise Failure(f"{name}: the button says {tools.evaluate(f'__test.copyText({index})')!r} after copying")
    tools.wait_for(f"__test.copyText({index}) === 'Copy'", 10, f"{name}'s button to say Copy again")
    print(f"  {name}: {key} above its max is set to it; the copy button copies {line}")


def run_live(tools, report, settings):
    tools.evaluate(HELPERS)
    count = tools.evaluate("umbraGallery.cards.length")
    names = tools.evaluate("umbraGallery.cards.map(c => c.module)")
    live = tools.evaluate("umbraGallery.cards.filter(c => c.live && c.slot >= 0).length")
    if count == 0 or live != count:
        raise Failure(f"{live} of {count} cards run live: {names}")
    check_described_controls(tools, names, settings)
    least = 0.005  # of the view's pixels
    for index, name in enumerate(names):
        tools.evaluate(f"__test.show({index})")
        total = tools.evaluate(f"__test.modulePixels({index}).total")
        first = wait_module_pixels(tools, index, name, int(total * least), 20)
        if not first["opaque"]:
            raise Failure(f"{name}: the canvas has pixels that are not opaque")

        # A number, a drop-down and a check box or colour, as a person
        # changes them; the module saves what it read, and the card's line
        # gives what the card shows.
        line = change_and_check(tools, index, name, settings)
        wait_module_pixels(tools, index, name, int(total * least), 20)
        print(f"  {name}: draws, restarts with new settings: ok; {line}", flush=True)

    check_bounds_and_copy(tools, names, settings)

    # snooze hands the page back to the browser: an erase transition inside
    # one Draw is seen step by step.
    shown = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).mostShownInDraw)")
    print("  most pictures shown during one Draw: " + ", ".join(f"{n} {k}" for n, k in zip(names, shown)))
    if max(shown) < 3:
        raise Failure("no module's Draw was seen step by step (an erase transition shows several pictures)")

    # idle_time follows the page's pointer and key events.
    # (Scrolling may count as pointer movement: the browser moves the
    # pointer over new content.)
    tools.evaluate("window.scrollTo(0, 0), true")
    idle = tools.wait_for("(() => { const t = umbraGallery.idleTime(); return t > 1e6 ? t : 0; })()", 5,
                          "idle_time to pass a second without input")
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=400, y=300)
    after_pointer = tools.evaluate("umbraGallery.idleTime()")
    time.sleep(1.2)
    before_key = tools.evaluate("umbraGallery.idleTime()")
    tools.call("Input.dispatchKeyEvent", type="keyDown", key="Shift", code="ShiftLeft", windowsVirtualKeyCode=16)
    tools.call("Input.dispatchKeyEvent", type="keyUp", key="Shift", code="ShiftLeft", windowsVirtualKeyCode=16)
    after_key = tools.evaluate("umbraGallery.idleTime()")
    if not (after_pointer < 500000 and before_key >= 1e6 and after_key < 500000):
        raise Failure(f"idle_time does not follow input: {idle} us, after the pointer moved {after_pointer} us, "
                      f"a second later {before_key} us, after a key {after_key} us")

    # Frame times with every module on screen.
    time.sleep(1.5)
    visible = tools.evaluate("umbraGallery.cards.filter(c => c.visible).length")
    draws0 = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).draws)")
    busy0 = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).busy)")
    tools.evaluate("umbraGallery.resetFrameStats(), true")
    seconds = 10
    time.sleep(seconds)
    stats = tools.evaluate("umbraGallery.frameStats()")
    draws1 = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).draws)")
    rates = {n: round((b - a) / seconds, 1) for n, a, b in zip(names, draws0, draws1)}
    ticks = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).tick)")
    busy1 = tools.evaluate("umbraGallery.cards.map(c => umbraGallery.info(c).busy)")
    shares = {n: round((b - a) / (seconds * 1e4), 1) for n, a, b in zip(names, busy0, busy1)}
    line = (f"frame times over {stats['count']} frames with {visible} of {count} modules visible at "
            f"320x240: mean {stats['mean']:.2f} ms, median {stats['median']:.2f} ms, "
            f"p95 {stats['p95']:.2f} ms, max {stats['max']:.2f} ms")
    print(line)
    print("Draw calls per second (tick in us): " +
          ", ".join(f"{n} {r} ({t:.0f})" for (n, r), t in zip(rates.items(), ticks)))
    print("Share of the page's time in each module's calls (%): " +
          ", ".join(f"{n} {p}" for n, p in shares.items()))
    if report:
        with open(report, "w") as f:
            json.dump({"visible": visible, "modules": count, "frames": stats, "draws_per_second": rates,
                       "ticks_us": dict(zip(names, ticks)),
                       "busy_percent": shares}, f, indent=2)
    if stats["count"] < seconds * 5:
        raise Failure(f"the page drew only {stats['count']} frames in {seconds} s")


def run_recorded(tools, settings):
    state = tools.wait_for(
        "(() => { const imgs = Array.from(document.querySelectorAll('.card img'));"
        " return imgs.length && imgs.every(i => i.complete) ? imgs.map(i => [i.alt, i.naturalWidth, i.naturalHeight]) : null; })()",
        30, "the recorded animations to load")
    cards = tools.evaluate("document.querySelectorAll('.card').length")
    if len(state) != cards:
        raise Failure(f"{len(state)} pictures for {cards} cards")
    for alt, w, h in state:
        if (w, h) != (320, 240):
            raise Failure(f"{alt}: picture of {w}x{h}, not 320x240")
    if not tools.evaluate("!!document.getElementById('recorded-notice') && document.querySelectorAll('canvas').length === 0"):
        raise Failure("the recorded gallery does not say that it is recorded, or has canvases")
    print(f"  {cards} recorded animations shown")
    tools.evaluate(HELPERS)
    check_described_controls(tools, tools.evaluate("umbraGallery.cards.map(c => c.module)"), settings)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--umbra", required=True)
    parser.add_argument("--mode", choices=["live", "recorded"], required=True)
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--report", help="write the frame times here (live)")
    parser.add_argument("--keep", help="make the gallery here and keep it")
    parser.add_argument("--screenshot", help="a PNG of the page's top at the end")
    args = parser.parse_args()

    chromium = find_chromium()
    if not chromium:
        print("skipped: no chromium on this machine (the test set-up installs the Debian package chromium)")
        return SKIP

    deadline = Deadline(args.timeout)
    temp = tempfile.mkdtemp(prefix="umbra-gallery-test-")
    process = None
    server = None
    tools = None
    try:
        gallery = args.keep or os.path.join(temp, "gallery")
        env = dict(os.environ)
        if args.mode == "recorded":
            env["UMBRA_WEB_DIR"] = os.path.join(temp, "no-web-program")
        made = subprocess.run([args.umbra, "gallery", gallery, "--force"], env=env, capture_output=True,
                              text=True, timeout=deadline.left())
        if made.returncode != 0:
            raise Failure(f"umbra gallery failed ({made.returncode}): {made.stderr}")
        with open(os.path.join(gallery, "index.html"), encoding="utf-8") as f:
            page = f.read()
        if args.mode == "live" and 'data-live="0"' in page:
            print("skipped: this build has no WebAssembly program (install emscripten and rebuild)")
            return SKIP

        server = serve(gallery)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        profile = os.path.join(temp, "profile")
        os.mkdir(profile)
        process, port = start_chromium(chromium, profile, deadline)
        tools = DevTools(page_target(port, deadline), deadline)
        tools.call("Runtime.enable")
        tools.call("Log.enable")
        tools.call("Page.enable")
        tools.call("Page.navigate", url=url)
        tools.wait_for("document.readyState === 'complete' && !!window.umbraGallery && umbraGallery.ready", 30,
                       "the page to be ready")
        if tools.evaluate("umbraGallery.error"):
            raise Failure("the page failed: " + tools.evaluate("umbraGallery.error"))
        settings = Settings(args.umbra, os.path.join(temp, "settings"), deadline)
        if args.mode == "live":
            run_live(tools, args.report, settings)
        else:
            run_recorded(tools, settings)
        time.sleep(0.5)
        if args.screenshot:
            tools.evaluate("window.scrollTo(0, 0), true")
            shot = tools.call("Page.captureScreenshot", format="png")
            with open(args.screenshot, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        tools.evaluate("1")  # collects the last events
        errors = tools.errors()
        for warning in tools.warnings():
            print("  page warning: " + warning)
        if errors:
            raise Failure("the page logged errors:\n  " + "\n  ".join(errors))
        print(f"{args.mode} gallery: passed")
        return 0
    except Failure as e:
        print(f"{args.mode} gallery: FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        if tools:
            tools.ws.close()
        stop(process)
        if server:
            server.shutdown()
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
