// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the module: it fetches the module and its data, lays out
// the working folder in the module's file system, starts morventa on the
// sample picture (or the user's own), shows each frame in the canvas at the
// largest whole scale that fits, and hands the key events to the module,
// which turns them into key bytes by the window's own table.
'use strict';

(function () {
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
    if (!page.running || e.isComposing || composing || document.getElementById('fade-view').open) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
                 (e.getModifierState && e.getModifierState('CapsLock') ? 16 : 0);
    const r = withString(m, e.key, p => m._web_key(p, SCANCODES[e.code] || 0, mods));
    if (r === 2) {  // its text comes through the input field
      if (document.activeElement !== keys) keys.focus();
      return;
    }
    if (r === 1 || e.key === 'Tab' || e.key === 'Backspace') e.preventDefault();
    if (r === 1) {
      page.keyAt = e.timeStamp;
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
  // The pointer as the window's: a click or a wheel turn over the screen.
  function screenPixel(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * 640 / r.width), Math.floor((e.clientY - r.top) * 400 / r.height)];
  }
  canvas.addEventListener('mousedown', e => {
    e.preventDefault();
    keys.focus();
    if (e.button !== 0 || !page.running) return;
    const [x, y] = screenPixel(e);
    if (page.module._web_click(x, y) > 0) { page.keyAt = performance.now(); wakeUp(); }
  });
  canvas.addEventListener('wheel', e => {
    e.preventDefault();
    if (!page.running || e.deltaY === 0) return;
    const lines = e.deltaMode === 0 ? e.deltaY / 100 : e.deltaMode === 1 ? e.deltaY / 3 : e.deltaY;
    const notches = -Math.sign(lines) * Math.max(1, Math.round(Math.abs(lines)));
    const [x, y] = screenPixel(e);
    if (page.module._web_wheel(x, y, notches) > 0) { page.keyAt = performance.now(); wakeUp(); }
  }, { passive: false });
  window.addEventListener('focus', () => keys.focus());

  // The frame's R G B A bytes put straight from the module's memory.
  function present(pixels, w, h) {
    ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, w * h * 4), w, h), 0, 0);
    page.frames++;
    if (!page.firstFrameAt) {
      if (page.marks) page.marks.present = performance.now();
      page.firstFrameAt = -1;
      requestAnimationFrame(() => { page.firstFrameAt = performance.now(); });
    }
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

  // The module's data, fetched while the module compiles (the fetches
  // index.html started).
  async function fetchAll() {
    const got = await Promise.all(window.morventaEarly.data.map(async ([name, body]) => [name, new Uint8Array(await body)]));
    return new Map(got);
  }

  // ---- the folder: the browser's storage, or a folder the user picked ----
  // Each holds the files of the program's current folder; the files that
  // changed in the module's file system are written back before the next
  // key is read (webSyncFiles), appends as appends where the folder can.
  const MAX_FILE = 4 << 20;  // a larger file is no picture, palette or script of ours

  function idb() {
    return new Promise((resolve, reject) => {
      const rq = indexedDB.open('morventa', 1);
      rq.onupgradeneeded = () => rq.result.createObjectStore('folder');
      rq.onsuccess = () => resolve(rq.result);
      rq.onerror = () => reject(rq.error);
    });
  }
  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
  }

  // The folder kept in IndexedDB: it outlives the tab.
  // A mark in localStorage that the storage holds a folder: a first visit
  // starts on the sample at once instead of waiting for IndexedDB to open.
  const STORED = 'morventa-folder-stored';
  function storedBefore() {
    try { return localStorage.getItem(STORED) === '1'; } catch (e) { return true; }
  }
  function markStored() {
    try { localStorage.setItem(STORED, '1'); } catch (e) { /* storage refused: IndexedDB is looked at */ }
  }

  function storageFolder() {
    const opened = idb();
    return {
      kind: 'storage', name: 'browser storage',
      async load() {
        const db = await opened;
        const tx = db.transaction('folder');
        const store = tx.objectStore('folder');
        const [names, values] = await Promise.all([store.getAllKeys(), store.getAll()].map(rq =>
          new Promise((res, rej) => { rq.onsuccess = () => res(rq.result); rq.onerror = () => rej(rq.error); })));
        return new Map(names.map((n, i) => [n, new Uint8Array(values[i])]));
      },
      async write(changes) {
        const db = await opened;
        const tx = db.transaction('folder', 'readwrite');
        const store = tx.objectStore('folder');
        for (const c of changes) {
          if (c.bytes) store.put(c.bytes, c.name);
          else store.delete(c.name);
        }
        await done(tx);
        markStored();
      },
    };
  }

  // A folder picked with the directory picker: the user's own files.
  function pickedFolder(dir) {
    return {
      kind: 'picked', name: dir.name,
      async load() {
        const files = new Map();
        for await (const [name, entry] of dir.entries()) {
          if (entry.kind !== 'file') continue;
          const f = await entry.getFile();
          if (f.size <= MAX_FILE) files.set(name, new Uint8Array(await f.arrayBuffer()));
        }
        return files;
      },
      async write(changes) {
        for (const c of changes) {
          if (!c.bytes) {
            await dir.removeEntry(c.name).catch(() => {});
            continue;
          }
          const handle = await dir.getFileHandle(c.name, { create: true });
          const old = c.old;
          const appended = old && c.bytes.length > old.length && old.every((b, i) => c.bytes[i] === b);
          const w = await handle.createWritable({ keepExistingData: !!appended });
          if (appended) {
            await w.seek(old.length);
            await w.write(c.bytes.subarray(old.length));
          } else {
            await w.write(c.bytes);
          }
          await w.close();
        }
      },
    };
  }

  // What the folder holds as the module last saw it: name -> {node, stamp, bytes}.
  let known = new Map();

  function snapshot(FS) {
    const now = new Map();
    for (const name of FS.readdir(WORK)) {
      if (name === '.' || name === '..') continue;
      const node = FS.lookupPath(WORK + '/' + name).node;
      if (!FS.isFile(node.mode)) continue;
      now.set(name, { node, stamp: node.timestamp, size: node.usedBytes });
    }
    return now;
  }

  // The files that changed since the last look, written back.
  async function syncFiles() {
    const m = page.module;
    if (!m || !page.folder) return;
    const now = snapshot(m.FS);
    const changes = [];
    for (const [name, st] of now) {
      const was = known.get(name);
      if (was && was.node === st.node && was.stamp === st.stamp && was.size === st.size) {
        st.bytes = was.bytes;
        continue;
      }
      st.bytes = m.FS.readFile(WORK + '/' + name);
      if (was && was.bytes && was.bytes.length === st.bytes.length && was.bytes.every((b, i) => st.bytes[i] === b)) continue;
      changes.push({ name, bytes: st.bytes, old: was && was.bytes });
    }
    for (const name of known.keys()) if (!now.has(name)) changes.push({ name, bytes: null });
    if (!changes.length) {
      known = now;
      return;
    }
    try {
      await page.folder.write(changes);
      known = now;  // a write that failed is tried again at the next key
      if (status.dataset.writeFailed) { status.textContent = ''; delete status.dataset.writeFailed; }
    } catch (e) {
      status.textContent = 'cannot write to ' + page.folder.name + ': ' + e.message;
      status.dataset.writeFailed = '1';
      console.error(e);
    }
  }
  page.syncFiles = syncFiles;

  function layOut(m, data, files) {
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
    for (const [name, bytes] of files) FS.writeFile(WORK + '/' + name, bytes);
    FS.chdir(WORK);
    known = snapshot(FS);
    for (const [name, st] of known) st.bytes = files.get(name);
  }

  // The picture the folder opens with: the last one opened there, the
  // sample, or the first picture by name.
  function choosePicture(files) {
    const pictures = [...files.keys()].filter(n => /\.zq$/i.test(n)).sort();
    if (page.picture && files.has(page.picture)) return page.picture;
    return pictures.includes('sample.zq') ? 'sample.zq' : pictures[0] || null;
  }

  let compiled = window.morventaEarly.wasm;  // the compiled module, once compiled
  let data = null;

  // One run of the program on the folder's files.
  // An instance of the module, ready for its main.
  function instance() {
    const env = window.morventaEnv || {};
    return createMorventa({
      noInitialRun: true,
      print,
      printErr: text => { console.warn(text); print(text); },
      instantiateWasm(imports, receive) {
        Promise.resolve(compiled).then(c => WebAssembly.instantiate(c, imports).then(instance => receive(instance, c)))
          .catch(e => { status.textContent = 'cannot start: ' + e.message; console.error(e); });
        return {};
      },
      preRun: [mod => {
        // The language is the browser's (host_language), not emscripten's LANG.
        mod.ENV.LANG = undefined;
        for (const k of Object.keys(env)) mod.ENV[k] = env[k];
      }],
      webPresent: present,
      webWaitEvent: () => new Promise(r => { page.waiting = true; wake = r; }),
      webSyncFiles: syncFiles,
      // The folder's paths as the user's folder holds them: under the
      // picked folder's name, or the name alone in the browser's storage.
      webTitle: t => t.split(WORK + '/').join(page.folder.kind === 'picked' ? page.folder.name + '/' : ''),
      webTextInput: on => { textOn = on; keys.value = ''; keys.focus(); },
      onExit: code => {
        page.running = false;
        page.exitStatus = code;
        syncFiles();
        status.textContent = code === 0 ? '' : 'ended (' + code + ')';
        restartButton.hidden = false;
        document.dispatchEvent(new CustomEvent('morventa-exit', { detail: code }));
      },
    });
  }

  // One run of the program on the folder's files.
  async function run(files, made) {
    page.exitStatus = null;
    const m = await (made || instance());
    page.module = m;
    layOut(m, data, files);
    out.textContent = '';
    restartButton.hidden = true;
    page.picture = choosePicture(files);
    const base = page.picture ? page.picture.replace(/\.zq$/i, '') : 'test';
    page.script = base + '.mml';
    folderName.textContent = page.folder.name + (page.picture ? ' / ' + page.picture : '');
    downloadButton.hidden = page.folder.kind !== 'storage';
    page.running = true;
    keys.focus();
    const args = window.morventaArgs || (page.picture ? ['-m' + page.picture, '-o' + page.script] : []);
    if (page.marks && !page.marks.main) page.marks.main = performance.now();
    m.callMain(args);
  }

  // Ends the running program (its files written) and starts it on the
  // folder anew.
  async function restart() {
    if (page.running) {
      const ended = new Promise(r => document.addEventListener('morventa-exit', r, { once: true }));
      page.endInput();
      await ended;
    }
    await syncFiles();
    if (page.module) page.module.webInputEnded = false;
    await run(await page.folder.load());
  }

  const folderName = document.getElementById('folder-name');
  const downloadButton = document.getElementById('download-script');
  const restartButton = document.getElementById('restart');
  const pictureInput = document.getElementById('picture-file');
  restartButton.addEventListener('click', () => restart());

  // Without the directory picker the folder is the browser's storage.
  if (!window.showDirectoryPicker) document.getElementById('open-folder').hidden = true;
  document.getElementById('open-folder').addEventListener('click', async () => {
    if (!window.showDirectoryPicker) {
      pictureInput.click();  // no folders here: a picture into the browser's storage
      return;
    }
    let dir;
    try {
      dir = await window.showDirectoryPicker({ id: 'morventa', mode: 'readwrite' });
      if (dir.requestPermission && (await dir.requestPermission({ mode: 'readwrite' })) !== 'granted') return;
    } catch (e) {
      if (e.name !== 'AbortError') status.textContent = e.message;
      return;
    }
    page.folder = pickedFolder(dir);
    page.picture = null;
    await restart();
  });

  // A picture or an RGB palette brought in (picked or dropped): put into the
  // folder, then opened as a dropped file is (M or R with its name).
  async function bringIn(file) {
    const m = page.module;
    if (!m) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    m.FS.writeFile(WORK + '/' + file.name, bytes);
    await syncFiles();
    const why = withString(m, WORK + '/' + file.name, p => m.UTF8ToString(m._web_drop(p)));
    if (why) status.textContent = why;
    else wakeUp();
  }
  pictureInput.addEventListener('change', () => {
    if (pictureInput.files[0]) bringIn(pictureInput.files[0]);
    pictureInput.value = '';
  });
  document.getElementById('open-picture').addEventListener('click', () => pictureInput.click());
  document.addEventListener('dragover', e => { e.preventDefault(); document.body.classList.add('drop'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('drop'));
  document.addEventListener('drop', e => {
    e.preventDefault();
    document.body.classList.remove('drop');
    const f = e.dataTransfer.files[0];
    if (f) bringIn(f);
  });

  // The script as a download, where it lives in the browser's storage.
  downloadButton.addEventListener('click', async () => {
    await syncFiles();
    const m = page.module;
    let bytes;
    try { bytes = m.FS.readFile(WORK + '/' + page.script); } catch (e) {
      status.textContent = page.script + ': nothing written yet';
      return;
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    a.download = page.script;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });

  // ---- the tools: zqconv and fadeview, a fresh instance of their module a run ----
  let toolsCompiled = null;
  async function runTool(program, args, files, outputs) {
    if (!toolsCompiled) {
      // Loaded at the first use: the editor's start does not wait for it.
      const script = document.createElement('script');
      script.src = 'morventa-tools.js';
      const loaded = new Promise((resolve, reject) => { script.onload = resolve; script.onerror = reject; });
      document.head.appendChild(script);
      [toolsCompiled] = await Promise.all([WebAssembly.compileStreaming(fetch('morventa-tools.wasm')), loaded]);
    }
    let text = '';
    let code = null;
    const t = await createMorventaTools({
      noInitialRun: true, thisProgram: program,
      print: line => { text += line + '\n'; },
      printErr: line => { text += line + '\n'; },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(toolsCompiled, imports).then(instance => receive(instance, toolsCompiled));
        return {};
      },
      onExit: c => { code = c; },
    });
    t.FS.mkdir(WORK);
    for (const [name, bytes] of files) t.FS.writeFile(WORK + '/' + name, bytes);
    t.FS.chdir(WORK);
    const ret = t.callMain(args);
    if (code === null) code = ret;
    const got = new Map();
    for (const name of outputs) { try { got.set(name, t.FS.readFile(WORK + '/' + name)); } catch (e) { /* not made */ } }
    return { code, text: text.trim(), files: got };
  }

  // RGBA pixels as a QOI file (zqconv reads it as it is): runs and literals only.
  function qoi(w, h, rgba) {
    const out = new Uint8Array(14 + w * h * 5 + 8);
    const dv = new DataView(out.buffer);
    out.set([0x71, 0x6f, 0x69, 0x66]);
    dv.setUint32(4, w);
    dv.setUint32(8, h);
    out[12] = 4;
    out[13] = 0;
    let o = 14, run = 0;
    let pr = 0, pg = 0, pb = 0, pa = 255;
    for (let i = 0; i < w * h * 4; i += 4) {
      const r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
      if (r === pr && g === pg && b === pb && a === pa) {
        if (++run === 62) { out[o++] = 0xc0 | (run - 1); run = 0; }
        continue;
      }
      if (run) { out[o++] = 0xc0 | (run - 1); run = 0; }
      out[o++] = 0xff; out[o++] = r; out[o++] = g; out[o++] = b; out[o++] = a;
      pr = r; pg = g; pb = b; pa = a;
    }
    if (run) out[o++] = 0xc0 | (run - 1);
    out.set([0, 0, 0, 0, 0, 0, 0, 1], o);
    return out.subarray(0, o + 8);
  }

  // A picture's name for M: its name part in ASCII, at most 8 bytes, with .zq.
  function pictureName(file) {
    const base = file.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 8) || 'picture';
    return base + '.zq';
  }

  // A PNG (or BMP, TGA, QOI) goes to zqconv as it is, as on the desktop; any
  // other picture the browser reads is decoded by it and handed over as QOI.
  async function convert(file) {
    let input = file.name, bytes;
    if (/\.(png|bmp|tga|qoi)$/i.test(file.name)) {
      bytes = new Uint8Array(await file.arrayBuffer());
    } else {
      const bmp = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const c = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
      c.drawImage(bmp, 0, 0);
      bytes = qoi(bmp.width, bmp.height, c.getImageData(0, 0, bmp.width, bmp.height).data);
      input = 'input.qoi';
    }
    const name = pictureName(file.name);
    const files = new Map([[input, bytes]]);
    // As it is when it can be (16 colours, 640 x 400 at most), else reduced and fitted.
    let r = await runTool('zqconv', [input, name], files, [name]);
    if (r.code !== 0) r = await runTool('zqconv', ['--quantize', '--fit', input, name], files, [name]);
    page.lastConversion = r;
    status.textContent = r.text.split('\n').pop() || '';
    if (r.code !== 0 || !r.files.has(name)) return;
    await bringIn(new File([r.files.get(name)], name));
  }
  const imageInput = document.getElementById('image-file');
  document.getElementById('bring-in').addEventListener('click', () => imageInput.click());
  imageInput.addEventListener('change', () => {
    if (imageInput.files[0]) convert(imageInput.files[0]).catch(e => { status.textContent = e.message; });
    imageInput.value = '';
  });

  // The script's fades as fadeview draws them: an animated GIF.
  const fadeView = document.getElementById('fade-view');
  document.getElementById('fade-close').addEventListener('click', () => { fadeView.close(); keys.focus(); });
  document.getElementById('fades').addEventListener('click', async () => {
    await syncFiles();
    const m = page.module;
    const files = new Map();
    for (const name of m.FS.readdir(WORK)) {
      if (name === '.' || name === '..' || !m.FS.isFile(m.FS.stat(WORK + '/' + name).mode)) continue;
      if (/\.(zq|mml)$/i.test(name)) files.set(name, m.FS.readFile(WORK + '/' + name));
    }
    const r = await runTool('fadeview', ['-o', 'fades.gif', page.script], files, ['fades.gif']);
    page.lastFades = r;
    if (r.code !== 0 || !r.files.has('fades.gif')) {
      status.textContent = r.text || 'fadeview: ' + r.code;
      return;
    }
    const url = URL.createObjectURL(new Blob([r.files.get('fades.gif')], { type: 'image/gif' }));
    document.getElementById('fade-gif').src = url;
    const a = document.getElementById('fade-download');
    a.href = url;
    a.download = page.script.replace(/\.mml$/i, '') + '-fades.gif';
    fadeView.showModal();
  });

  async function start() {
    status.textContent = 'loading…';
    const wasm = window.morventaEarly.wasm;
    page.folder = storageFolder();
    // The start's steps, for the benchmark: module compiled, data fetched, storage open, main called.
    page.marks = {};
    const mark = (n, pr) => pr.then(v => { page.marks[n] = performance.now(); return v; });
    // The module's runtime is set up while the module compiles, and the
    // instance is made while the data and the storage come.
    mark('wasm', wasm).then(c => { compiled = c; }, () => {});
    const made = mark('instance', instance());
    const given = Object.entries(window.morventaFiles || {});
    const first = given.length > 0 || !storedBefore();
    const stored = first ? Promise.resolve(new Map()) : mark('storage', page.folder.load());
    let files;
    [data, files] = await Promise.all([mark('data', fetchAll()), stored]);
    if (files.size === 0) {
      // A first visit: the sample picture (or a test's files) into the
      // storage; the write is under way while the program starts, and any
      // later write of the folder comes after it.
      files = new Map(given.length ? given : [['sample.zq', data.get('data/sample.zq')]]);
      page.folder.write([...files].map(([name, bytes]) => ({ name, bytes })))
        .catch(e => { status.textContent = 'cannot keep the folder in this browser: ' + e.message; });
    }
    status.textContent = '';
    await run(files, made);
  }

  page.started = start().catch(e => {
    status.textContent = 'cannot start: ' + e.message;
    console.error(e);
  });
})();
