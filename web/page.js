// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the module: it fetches the module and its data, lays out
// the working folder in the module's file system, starts morventa on the
// sample picture (or the user's own), shows each frame in the canvas at the
// largest whole scale that fits, and hands the key events to the module,
// which turns them into key bytes by the window's own table.
'use strict';

(function () {
  const DATA = ['data/sample.zq', 'data/fonts/shnm8x16r.pcf.gz', 'data/fonts/shnmk16.pcf.gz',
                'data/fonts/unifont.pcf.gz', 'data/locale/en/LC_MESSAGES/morventa.mo'];
  const WORK = '/work';  // the current folder of the program
  // KeyboardEvent.code to the key's USB usage (SDL's scancode): letters,
  // digits, the keys the window's table knows, the keypad.
  const SCANCODES = (() => {
    const t = {};
    for (let i = 0; i < 26; i++) t['Key' + String.fromCharCode(65 + i)] = 4 + i;
    for (let i = 1; i <= 9; i++) t['Digit' + i] = 29 + i;
    t.Digit0 = 39;
    Object.assign(t, {
      Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
      BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
      Comma: 54, Period: 55, Slash: 56, CapsLock: 57, F11: 68,
      NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
      Numpad1: 89, Numpad2: 90, Numpad3: 91, Numpad4: 92, Numpad5: 93, Numpad6: 94, Numpad7: 95,
      Numpad8: 96, Numpad9: 97, Numpad0: 98, NumpadDecimal: 99, NumpadEqual: 103,
      IntlRo: 135, IntlYen: 137,
    });
    return t;
  })();

  const canvas = document.getElementById('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const image = ctx.createImageData(640, 400);
  const keys = document.getElementById('keys');
  const out = document.getElementById('out');
  const status = document.getElementById('status');
  const page = window.morventaPage = {
    module: null, running: false, waiting: false, exitStatus: null, frames: 0, firstFrameAt: 0,
    picture: 'sample.zq', script: 'sample.mml', folder: null,
  };
  let wake = null;
  let textOn = false;
  let composing = false;

  function fit() {
    const stage = canvas.parentElement;
    const s = Math.max(1, Math.floor(Math.min(stage.clientWidth / 640, stage.clientHeight / 400)));
    canvas.style.width = 640 * s + 'px';
    canvas.style.height = 400 * s + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  function wakeUp() {
    page.waiting = false;
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  // A string into the module's memory for one call.
  function withString(m, s, f) {
    const n = m.lengthBytesUTF8(s) + 1;
    const p = m._malloc(n);
    m.stringToUTF8(s, p, n);
    try { return f(p); } finally { m._free(p); }
  }

  function onKeyDown(e) {
    const m = page.module;
    if (!page.running || e.isComposing || composing) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
                 (e.getModifierState && e.getModifierState('CapsLock') ? 16 : 0);
    const r = withString(m, e.key, p => m._web_key(p, SCANCODES[e.code] || 0, mods));
    if (r === 2) {  // its text comes through the input field
      if (document.activeElement !== keys) keys.focus();
      return;
    }
    if (r === 1 || e.key === 'Tab' || e.key === 'Backspace') e.preventDefault();
    if (r === 1) {
      page.keyAt = performance.now();
      wakeUp();
    }
  }

  function pushText(text) {
    const m = page.module;
    if (!page.running || !text) return;
    if (withString(m, text, p => m._web_text(p)) > 0) {
      page.keyAt = performance.now();
      wakeUp();
    }
  }

  document.addEventListener('keydown', onKeyDown);
  // The program's exit unwinds the module's stack as an ExitStatus thrown
  // through the resumed key wait: the end of the run, no error.
  const isExit = e => e && e.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', e => { if (isExit(e.reason)) e.preventDefault(); });
  window.addEventListener('error', e => { if (isExit(e.error)) e.preventDefault(); });
  keys.addEventListener('compositionstart', () => { composing = true; });
  keys.addEventListener('compositionend', e => {
    composing = false;
    keys.value = '';
    if (textOn) pushText(e.data);
  });
  keys.addEventListener('input', e => {
    if (e.isComposing || composing) return;
    const text = keys.value;
    keys.value = '';
    if (textOn) pushText(text);
  });
  // Keys go to the page at once: the hidden field holds the focus.
  canvas.addEventListener('mousedown', e => { e.preventDefault(); keys.focus(); });
  window.addEventListener('focus', () => keys.focus());

  function present(pixels) {
    image.data.set(pixels);
    ctx.putImageData(image, 0, 0);
    page.frames++;
    if (!page.firstFrameAt) page.firstFrameAt = performance.now();
    if (page.keyAt) {
      const keyAt = page.keyAt;
      page.keyAt = 0;
      requestAnimationFrame(() => { (page.latencies = page.latencies || []).push(performance.now() - keyAt); });
    }
  }

  // Ends the key input: the program ends as a headless run does at the end
  // of its standard input (status 3), its dumps written.
  page.endInput = () => {
    if (page.module) page.module.webInputEnded = true;
    wakeUp();
  };

  function print(text) { out.textContent += text + '\n'; }

  // The module's data, fetched while the module compiles.
  async function fetchAll() {
    const got = await Promise.all(DATA.map(async name => {
      const r = await fetch(name);
      if (!r.ok) throw new Error(name + ': ' + r.status);
      return [name, new Uint8Array(await r.arrayBuffer())];
    }));
    return new Map(got);
  }

  function layOut(m, data) {
    const FS = m.FS;
    const mk = d => { try { FS.mkdir(d); } catch (e) { /* already there */ } };
    mk('/morventa'); mk('/morventa/fonts'); mk('/morventa/locale');
    for (const [name, bytes] of data) {
      if (name.startsWith('data/fonts/')) FS.writeFile('/morventa/fonts/' + name.slice(11), bytes);
      else if (name.startsWith('data/locale/')) {
        const path = '/morventa/' + name.slice(5);
        let dir = '';
        for (const part of path.split('/').slice(1, -1)) { dir += '/' + part; mk(dir); }
        FS.writeFile(path, bytes);
      }
    }
    mk(WORK);
    if (!page.folder) FS.writeFile(WORK + '/sample.zq', data.get('data/sample.zq'));
    for (const [name, bytes] of Object.entries(window.morventaFiles || {})) FS.writeFile(WORK + '/' + name, bytes);
    FS.chdir(WORK);
  }

  async function start() {
    status.textContent = 'loading…';
    const wasm = WebAssembly.compileStreaming(fetch('morventa.wasm'));
    const data = fetchAll();
    const [compiled, files] = await Promise.all([wasm, data]);
    const env = window.morventaEnv || {};
    const m = await createMorventa({
      noInitialRun: true,
      print,
      printErr: text => { console.warn(text); print(text); },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled));
        return {};
      },
      preRun: [mod => {
        // The language is the browser's (host_language), not emscripten's LANG.
        mod.ENV.LANG = undefined;
        for (const k of Object.keys(env)) mod.ENV[k] = env[k];
      }],
      webPresent: present,
      webWaitEvent: () => new Promise(r => { page.waiting = true; wake = r; }),
      webSyncFiles: () => (page.syncFiles ? page.syncFiles() : undefined),
      webTextInput: on => { textOn = on; keys.value = ''; keys.focus(); },
      onExit: code => {
        page.running = false;
        page.exitStatus = code;
        status.textContent = 'ended (' + code + ')';
        document.dispatchEvent(new CustomEvent('morventa-exit', { detail: code }));
      },
    });
    page.module = m;
    layOut(m, files);
    status.textContent = '';
    page.running = true;
    keys.focus();
    const args = (window.morventaArgs || ['-m' + page.picture, '-o' + page.script]);
    m.callMain(args);
  }

  page.started = start().catch(e => {
    status.textContent = 'cannot start: ' + e.message;
    console.error(e);
  });
})();
