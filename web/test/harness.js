// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's tests share: build-web/ served on a free local port,
// Debian's chromium driven headless through playwright-core (no request may
// leave the page's origin: any other is refused and recorded), keyed runs
// of the page, and the same keys given to the Linux build's morventa,
// headless, as the reference.
'use strict';
const { chromium } = require('playwright-core');
const { spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const ROOT = path.resolve(__dirname, '..', '..');
const WEB = process.env.MORVENTA_WEB_BUILD || path.join(ROOT, 'build-web');
const LINUX = process.env.MORVENTA_LINUX_BUILD || path.join(ROOT, 'build');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json',
};

// A static server of build-web/ on 127.0.0.1 and a free port.
function serve(root = WEB) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
                           'cache-control': 'no-store' });
      res.end(body);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => {
    server.origin = 'http://127.0.0.1:' + server.address().port;
    resolve(server);
  }));
}

async function launch() {
  return chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox', '--disable-gpu'] });
}

// A page of the served origin whose requests elsewhere are refused and recorded.
async function openPage(browser, origin, { locale = 'ja-JP', init } = {}) {
  const context = await browser.newContext({ locale, viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const foreign = [];
  const errors = [];
  await context.route('**/*', route => {
    const u = route.request().url();
    if (u.startsWith(origin + '/') || u.startsWith('data:') || u.startsWith('blob:')) return route.continue();
    foreign.push(u);
    return route.abort();
  });
  if (init) await context.addInitScript(init.fn, init.arg);
  const page = await context.newPage();
  page.on('pageerror', e => errors.push(e.message));
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.foreign = foreign;
  page.errors = errors;
  return page;
}

// Key bytes as the keyboard types them: a step is a string of ASCII key
// bytes, or { text } typed as committed text (a line field's input).
const NAMED = { '\r': 'Enter', '\b': 'Backspace', '\x1b': 'Escape', '\t': 'Tab', ' ': 'Space' };
const SHIFTED = { '!': 'Digit1', '@': 'Digit2', '#': 'Digit3', '$': 'Digit4', '%': 'Digit5', '^': 'Digit6',
                  '&': 'Digit7', '*': 'Digit8', '(': 'Digit9', ')': 'Digit0', '_': 'Minus', '+': 'Equal',
                  '?': 'Slash', ':': 'Semicolon', '"': 'Quote', '<': 'Comma', '>': 'Period', '~': 'Backquote',
                  '{': 'BracketLeft', '}': 'BracketRight', '|': 'Backslash' };
const PLAIN = { '-': 'Minus', '=': 'Equal', '[': 'BracketLeft', ']': 'BracketRight', '\\': 'Backslash',
                ';': 'Semicolon', "'": 'Quote', ',': 'Comma', '.': 'Period', '/': 'Slash', '`': 'Backquote' };
function keyName(ch) {
  if (NAMED[ch]) return NAMED[ch];
  if (ch >= 'A' && ch <= 'Z') return 'Shift+Key' + ch;
  if (ch >= 'a' && ch <= 'z') return 'Key' + ch.toUpperCase();
  if (ch >= '0' && ch <= '9') return 'Digit' + ch;
  if (SHIFTED[ch]) return 'Shift+' + SHIFTED[ch];
  if (PLAIN[ch]) return PLAIN[ch];
  throw new Error('no key for ' + JSON.stringify(ch));
}

// The bytes the Linux build reads for the same steps (text as Shift-JIS).
function stepBytes(steps) {
  const parts = steps.map(s => typeof s === 'string' ? Buffer.from(s, 'latin1')
    : execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: s.text }));
  return Buffer.concat(parts);
}

async function settled(page) {
  await page.waitForFunction(() => { const p = window.morventaPage; return p && (p.exitStatus !== null || p.waiting); },
                             null, { timeout: 15000 });
}

const DUMPS = { screenshot: 'MORVENTA_SCREENSHOT', text: 'MORVENTA_TEXT_DUMP', console: 'MORVENTA_CONSOLE_LOG' };

// A keyed run of the page: the folder's files (name -> bytes) before the
// start, the program's arguments and language; the folder's files, the
// dumps and the status at its end.
async function runWeb(browser, origin, { steps, files = {}, args, env = {}, locale = 'ja-JP' }) {
  const dumpEnv = {};
  for (const [k, v] of Object.entries(DUMPS)) dumpEnv[v] = '/tmp/' + k;
  const init = {
    fn: ({ env, files, args }) => {
      window.morventaEnv = env;
      if (args) window.morventaArgs = args;
      window.morventaFiles = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, new Uint8Array(v)]));
    },
    arg: { env: Object.assign({}, env, dumpEnv), args,
           files: Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Array.from(v)])) },
  };
  const page = await openPage(browser, origin, { locale, init });
  await page.goto(origin + '/');
  await settled(page);
  for (const s of steps) {
    if (typeof s === 'string') {
      for (const ch of s) {
        if (await page.evaluate(() => window.morventaPage.exitStatus !== null)) break;
        await page.keyboard.press(keyName(ch));
        await settled(page);
      }
    } else {
      await page.keyboard.insertText(s.text);
      await settled(page);
    }
  }
  await page.evaluate(() => window.morventaPage.endInput());
  await page.waitForFunction(() => window.morventaPage.exitStatus !== null, null, { timeout: 15000 });
  const result = await page.evaluate(async () => {
    const p = window.morventaPage;
    const FS = p.module.FS;
    const read = f => { try { return Array.from(FS.readFile(f)); } catch (e) { return null; } };
    const folder = {};
    for (const name of FS.readdir('/work')) if (name !== '.' && name !== '..') folder[name] = read('/work/' + name);
    // The frame the canvas shows against the screenshot, decoded by the browser.
    let canvasMatches = null;
    const shot = read('/tmp/screenshot');
    if (shot) {
      const bmp = await createImageBitmap(new Blob([new Uint8Array(shot)], { type: 'image/png' }));
      const c = new OffscreenCanvas(640, 400).getContext('2d');
      c.drawImage(bmp, 0, 0);
      const want = c.getImageData(0, 0, 640, 400).data;
      const got = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
      canvasMatches = want.length === got.length && want.every((v, i) => v === got[i]);
    }
    return { status: p.exitStatus, folder, canvasMatches, screenshot: shot, text: read('/tmp/text'),
             console: read('/tmp/console'), out: document.getElementById('out').textContent };
  });
  result.foreign = page.foreign;
  result.errors = page.errors;
  await page.context().close();
  return normalise(result);
}

function normalise(r) {
  const b = a => (a ? Buffer.from(a) : null);
  r.screenshot = b(r.screenshot);
  r.text = b(r.text);
  r.console = b(r.console);
  for (const k of Object.keys(r.folder)) r.folder[k] = b(r.folder[k]);
  return r;
}

// The same run by the Linux build's morventa, headless, in a folder of its own.
function runLinux({ steps, files = {}, args, env = {}, lang = 'C.UTF-8' }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mvweb-'));
  const work = path.join(dir, 'work');
  fs.mkdirSync(work);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(work, name), bytes);
  const dumpEnv = {};
  for (const [k, v] of Object.entries(DUMPS)) dumpEnv[v] = path.join(dir, k);
  const r = spawnSync(path.join(LINUX, 'morventa'), args, {
    cwd: work, input: stepBytes(steps), timeout: 30000,
    env: Object.assign({ PATH: '/usr/bin:/bin', MORVENTA_VIDEO: 'headless', LC_ALL: lang }, env, dumpEnv),
  });
  const read = f => (fs.existsSync(f) ? fs.readFileSync(f) : null);
  const folder = {};
  for (const name of fs.readdirSync(work)) folder[name] = fs.readFileSync(path.join(work, name));
  const result = { status: r.status, folder, screenshot: read(dumpEnv.MORVENTA_SCREENSHOT),
                   text: read(dumpEnv.MORVENTA_TEXT_DUMP), console: read(dumpEnv.MORVENTA_CONSOLE_LOG),
                   stderr: r.stderr.toString() };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

function sample() { return fs.readFileSync(path.join(WEB, 'data', 'sample.zq')); }

function gzipSize(file) { return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length; }

// A test file's page server and browser, started before its first test and
// ended after its last: the returned object holds them as server and browser.
function pageSuite(test) {
  const s = {};
  test.before(async () => {
    s.server = await serve();
    s.browser = await launch();
  });
  test.after(async () => {
    await s.browser.close();
    s.server.close();
  });
  return s;
}

module.exports = { pageSuite, serve, launch, openPage, runWeb, runLinux, sample, settled, keyName, gzipSize, WEB, LINUX, ROOT };
