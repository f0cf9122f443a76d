// The gallery page: runs each live card's module in the WebAssembly program
// (umbra-web.js, loaded after this file), copies its view into the card's
// canvas once per animation frame, and restarts it when a setting changes.
// Each card's `umbra settings` line follows its settings, and its button
// copies it.
//
// The controls carry what the module's settings description says (min and
// max, choices, hidden keys), as the gallery wrote them; the program writes
// the values and the line in the forms `umbra settings` uses.
//
// window.umbraGallery reports what the page does, for people and for tests:
// ready, error, cards, info(card), idleTime(), frameStats(),
// resetFrameStats(); card.copied is the last line the button copied.
(function () {
  'use strict';

  const INT32_MIN = -2147483648;
  const INT32_MAX = 2147483647;
  // Frame times kept for frameStats(): about ten seconds at 60 Hz.
  const FRAME_HISTORY = 600;

  const gallery = {
    ready: false,
    error: null,
    cards: [],
    info: infoOf,
    idleTime: () => Module._umbra_web_idle_time(),
    frameStats: frameStats,
    resetFrameStats: () => { frameTimes.length = 0; lastFrame = undefined; },
  };
  window.umbraGallery = gallery;

  const frameTimes = [];
  let lastFrame;

  const liveCards = Array.from(document.querySelectorAll('.card[data-live]'));
  for (const element of document.querySelectorAll('.card')) {
    const card = { module: element.dataset.module, element: element, live: element.hasAttribute('data-live'), slot: -1,
                   copied: null };
    gallery.cards.push(card);
    const button = element.querySelector('.command .copy');
    if (button) button.addEventListener('click', () => copyLine(card));
  }

  function setStatus(card, text, isError) {
    const status = card.element.querySelector('.status');
    if (!status) return;
    status.textContent = text;
    status.classList.toggle('error', !!isError);
  }

  // Selecting the line and the browser's copy command: for a page opened
  // from disk or a browser without the clipboard interface.
  function copyBySelection(element) {
    const range = document.createRange();
    range.selectNodeContents(element);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    try {
      return document.execCommand('copy');
    } catch (e) {
      return false;
    }
  }

  function copyLine(card) {
    const line = card.element.querySelector('.command .line');
    const button = card.element.querySelector('.command .copy');
    if (!line || button.disabled) return;
    const text = line.textContent;
    // The button itself says so for a moment, where the eye is.
    const done = (ok) => {
      if (ok) card.copied = text;
      setStatus(card, ok ? 'Copied the command.' : 'Could not copy: select the command and copy it yourself.', !ok);
      if (!ok) return;
      button.textContent = 'Copied';
      clearTimeout(card.copiedTimer);
      card.copiedTimer = setTimeout(() => { button.textContent = 'Copy'; }, 2000);
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(() => done(true), () => done(copyBySelection(line)));
    } else {
      done(copyBySelection(line));
    }
  }

  // While a control holds a value the module cannot take, the line is that
  // of the settings still running, and cannot be copied.
  function setLine(card, text) {
    const line = card.element.querySelector('.command .line');
    const button = card.element.querySelector('.command .copy');
    if (!line || !button) return;
    if (text !== null) line.textContent = text;
    line.classList.toggle('stale', text === null);
    button.disabled = text === null;
    button.title = text === null ? 'Correct the marked setting first' : 'Copy the command to the clipboard';
  }

  if (liveCards.length === 0) {
    gallery.ready = true;
    return;
  }

  function fail(message) {
    if (gallery.error) return;
    gallery.error = message;
    const banner = document.getElementById('failure');
    if (banner) {
      banner.textContent = message;
      banner.hidden = false;
    }
    console.error(message);
  }

  // The program's standard output is the modules' own printing (one line per
  // frame for some); the page has no use for it.
  window.Module = {
    print: () => {},
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail('The WebAssembly program stopped: ' + what),
    onRuntimeInitialized: start,
  };

  function withString(text, use) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const pointer = Module._malloc(size);
    try {
      Module.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      Module._free(pointer);
    }
  }

  // A number outside the control's min or max is set to that bound, and
  // the page says so (a time with its unit, which is not the stored one).
  function clamp(input, text, notes) {
    const number = Number(text);
    const unit = input.dataset.scale ? ' ' + input.closest('label').querySelector('.unit').textContent : '';
    for (const [bound, below] of [['min', true], ['max', false]]) {
      const limit = input.getAttribute(bound);
      if (limit === null || !(below ? number < Number(limit) : number > Number(limit))) continue;
      input.value = limit;
      notes.push(input.name + ' is ' + (below ? 'at least ' : 'at most ') + limit + unit + ': set to ' + limit +
                 unit + '.');
      return limit;
    }
    return text;
  }

  // A time shows in ms or s (the rule the editor keeps too): data-scale
  // stored units make one shown, with at most data-decimals decimals. The
  // stored value of text typed in it, converted exactly, or null.
  function storedOf(input, text) {
    const scale = Number(input.dataset.scale);
    const decimals = Number(input.dataset.decimals);
    if (decimals < 0) {
      const number = Number(text);
      return text !== '' && Number.isFinite(number) ? String(number * scale) : null;
    }
    const m = /^([-+]?)(\d*)(?:\.(\d*))?$/.exec(text);
    if (!m || (m[2] === '' && !m[3])) return null;
    const fraction = (m[3] || '').replace(/0+$/, '');
    if (fraction.length > decimals) return null;
    const value = Number(m[2] || '0') * scale + Number(fraction.padEnd(decimals, '0') || '0');
    return String(m[1] === '-' ? -value : value);
  }

  // A stored value as its time control shows it: 400 µs as 0.4 (ms).
  function shownOf(input, stored) {
    const scale = Number(input.dataset.scale);
    const decimals = Number(input.dataset.decimals);
    if (decimals < 0) return String(Number(stored) / scale);
    const value = Number(stored);
    const magnitude = Math.abs(value);
    const rest = magnitude % scale;
    let text = (value < 0 ? '-' : '') + String((magnitude - rest) / scale);
    if (rest) text += '.' + String(rest).padStart(decimals, '0').replace(/0+$/, '');
    return text;
  }

  // The card's settings as record lines ({record, notes}), or an Error
  // naming the bad field.
  function recordOf(card) {
    const lines = [];
    const notes = [];
    for (const input of card.element.querySelectorAll('.settings [data-type]')) {
      input.removeAttribute('aria-invalid');
      const name = input.name;
      const type = input.dataset.type;
      let text = input.value.trim();
      const bad = (what) => {
        input.setAttribute('aria-invalid', 'true');
        return new Error(name + ': ' + what);
      };
      let value;
      if (input.type === 'hidden') {
        value = input.value;  // kept as the module saved it
      } else if (type === 'int32' && input.dataset.scale) {
        const unit = input.closest('label').querySelector('.unit').textContent;
        if (storedOf(input, text) === null) return bad('a time in ' + unit + ' is needed, to the µs');
        text = clamp(input, text, notes);
        value = storedOf(input, text);
        if (Number(value) < INT32_MIN || Number(value) > INT32_MAX) return bad('a shorter time is needed');
      } else if (type === 'int32') {
        if (!/^[-+]?\d+$/.test(text)) return bad('a whole number is needed');
        text = clamp(input, text, notes);
        if (Number(text) < INT32_MIN || Number(text) > INT32_MAX)
          return bad('a whole number from ' + INT32_MIN + ' to ' + INT32_MAX + ' is needed');
        value = String(Number(text));
      } else if (type === 'float' || type === 'double') {
        const number = Number(text);
        if (text === '' || !Number.isFinite(number) || (type === 'float' && Math.abs(number) > 3.4028234e38))
          return bad('a number is needed');
        value = clamp(input, text, notes);
      } else if (type === 'bool') {
        value = input.checked ? 'true' : 'false';
      } else if (type === 'color') {
        const m = /^#([0-9a-f]{6})$/i.exec(input.value);
        if (!m) return bad('a colour #rrggbb is needed');
        const alpha = Number(input.dataset.alpha || '255');
        value = '#' + m[1].toLowerCase() + alpha.toString(16).padStart(2, '0');
      } else {
        value = input.value;
      }
      lines.push(name + ' ' + type + ' ' + value);
    }
    return { record: lines.join('\n') + '\n', notes: notes };
  }

  // The record in the forms `umbra settings` prints; null when the program
  // does not take it.
  function settableOf(record) {
    const pointer = withString(record, (p) => Module._umbra_web_settable(p));
    return pointer ? Module.UTF8ToString(pointer) : null;
  }

  // Each number control shows its value as `umbra settings` would print it
  // (a float typed with more digits than it holds shows what it holds).
  function showValues(card, settable) {
    const lines = settable.split('\n').filter((l) => l !== '');
    const inputs = Array.from(card.element.querySelectorAll('.settings [data-type]'));
    inputs.forEach((input, i) => {
      if (input.type !== 'number' || i >= lines.length) return;
      const words = lines[i].split(' ');
      if (words[0] !== input.name || words.length !== 3) return;
      const shown = input.dataset.scale ? shownOf(input, words[2]) : words[2];
      if (input.value !== shown) input.value = shown;
    });
  }

  function lineOf(card, settable) {
    const pointer = withString(card.module, (m) => withString(card.defaults, (d) =>
      withString(settable, (s) => Module._umbra_web_settings_line(m, d, s))));
    return pointer ? Module.UTF8ToString(pointer) : null;
  }

  function restart(card) {
    const result = recordOf(card);
    if (result instanceof Error) {
      setStatus(card, result.message, true);
      setLine(card, null);
      return;
    }
    const settable = settableOf(result.record);
    if (settable === null) {
      setStatus(card, 'The module did not take these settings.', true);
      setLine(card, null);
      return;
    }
    showValues(card, settable);
    const status = withString(settable, (pointer) => Module._umbra_web_restart(card.slot, pointer));
    if (status !== 0) {
      setStatus(card, 'The module did not take these settings.', true);
      setLine(card, null);
      return;
    }
    setLine(card, lineOf(card, settable));
    card.restarts += 1;
    setStatus(card, result.notes.concat(['Restarted with the new settings.']).join(' '), result.notes.length > 0);
  }

  function moduleIndex(name) {
    const count = Module._umbra_web_module_count();
    for (let i = 0; i < count; ++i) {
      if (Module.UTF8ToString(Module._umbra_web_module_name(i)) === name) return i;
    }
    return -1;
  }

  function start() {
    const observer = 'IntersectionObserver' in window
      ? new IntersectionObserver(onVisibility, { threshold: 0 })
      : null;
    for (const card of gallery.cards) {
      if (!card.live) continue;
      const canvas = card.element.querySelector('canvas');
      card.canvas = canvas;
      card.context = canvas.getContext('2d', { alpha: false });
      card.width = canvas.width;
      card.height = canvas.height;
      card.version = -1;
      card.restarts = 0;
      card.visible = true;
      card.shownDraws = -1;
      card.shownGeneration = -1;
      card.shownInDraw = 0;
      card.mostShownInDraw = 0;
      const index = moduleIndex(card.module);
      if (index < 0) {
        setStatus(card, 'This module is not in the WebAssembly program.', true);
        continue;
      }
      const result = recordOf(card);
      const record = result instanceof Error ? null : settableOf(result.record);
      if (record === null) {
        setStatus(card, result instanceof Error ? result.message : 'The module did not take its defaults.', true);
        continue;
      }
      // What the gallery showed first: the module's defaults.
      card.defaults = record;
      card.slot = withString(record, (pointer) => Module._umbra_web_add(index, card.width, card.height, pointer));
      if (card.slot < 0) {
        setStatus(card, 'The module could not be started.', true);
        continue;
      }
      canvas.dataset.slot = String(card.slot);
      const form = card.element.querySelector('.settings');
      if (form) {
        form.addEventListener('change', () => restart(card));
        form.addEventListener('submit', (event) => { event.preventDefault(); restart(card); });
      }
      if (observer) observer.observe(canvas);
    }
    for (const type of ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart']) {
      window.addEventListener(type, () => Module._umbra_web_note_input(), { passive: true, capture: true });
    }
    document.addEventListener('visibilitychange', updateVisibility);
    gallery.ready = true;
    requestAnimationFrame(frame);
  }

  function onVisibility(entries) {
    for (const entry of entries) {
      const card = gallery.cards.find((c) => c.canvas === entry.target);
      if (card) card.visible = entry.isIntersecting;
    }
    updateVisibility();
  }

  // Modules off screen, or on a hidden page, wait.
  function updateVisibility() {
    for (const card of gallery.cards) {
      if (card.slot >= 0) Module._umbra_web_set_visible(card.slot, card.visible && !document.hidden ? 1 : 0);
    }
  }

  function frame(time) {
    if (lastFrame !== undefined) {
      frameTimes.push(time - lastFrame);
      if (frameTimes.length > FRAME_HISTORY) frameTimes.shift();
    }
    lastFrame = time;
    if (!gallery.error) {
      for (const card of gallery.cards) {
        if (card.slot < 0 || !card.visible) continue;
        const version = Module._umbra_web_version(card.slot);
        if (version === card.version) continue;
        const pointer = Module._umbra_web_pixels(card.slot);
        if (!pointer) continue;
        card.version = version;
        // Pictures shown while one Draw runs: an erase transition, step by step.
        const draws = Module._umbra_web_draws(card.slot);
        const generation = Module._umbra_web_generation(card.slot);
        if (draws !== card.shownDraws || generation !== card.shownGeneration) {
          card.shownDraws = draws;
          card.shownGeneration = generation;
          card.shownInDraw = 0;
        }
        card.shownInDraw += 1;
        card.mostShownInDraw = Math.max(card.mostShownInDraw, card.shownInDraw);
        const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, card.width * card.height * 4);
        card.context.putImageData(new ImageData(bytes, card.width, card.height), 0, 0);
      }
    }
    requestAnimationFrame(frame);
  }

  function infoOf(card) {
    if (!card || card.slot < 0) return null;
    return {
      slot: card.slot,
      visible: card.visible,
      restarts: card.restarts,
      generation: Module._umbra_web_generation(card.slot),
      draws: Module._umbra_web_draws(card.slot),
      snoozes: Module._umbra_web_snoozes(card.slot),
      tick: Module._umbra_web_tick(card.slot),
      busy: Module._umbra_web_busy(card.slot),
      // The most pictures the page showed during one Draw call.
      mostShownInDraw: card.mostShownInDraw,
      saved: Module.UTF8ToString(Module._umbra_web_saved(card.slot)),
    };
  }

  function frameStats() {
    const sorted = frameTimes.slice().sort((a, b) => a - b);
    const at = (q) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : 0;
    const sum = sorted.reduce((a, b) => a + b, 0);
    return {
      count: sorted.length,
      mean: sorted.length ? sum / sorted.length : 0,
      median: at(0.5),
      p95: at(0.95),
      max: sorted.length ? sorted[sorted.length - 1] : 0,
    };
  }
})();
