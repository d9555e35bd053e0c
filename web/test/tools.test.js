// SPDX-License-Identifier: GPL-3.0-or-later
// The tools on the page against the Linux build's: a PNG brought in is the
// picture zqconv --fit makes of it (exact, and quantized), opened at once;
// a JPEG is decoded by the browser and made a picture; the script's fades
// are fadeview's GIF.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const h = require('./harness');

const suite = h.pageSuite(test);
let dir;
test.before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mvtools-'));
});
test.after(() => {
  fs.rmSync(dir, { recursive: true, force: true });
});

// A truecolour PNG of w x h whose pixel is f(x, y) -> [r, g, b].
function png(w, h, f) {
  const crc = b => { let c = ~0; for (const x of b) { c ^= x; for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xEDB88320 : c >>> 1; } return ~c >>> 0; };
  const chunk = (type, data) => {
    const b = Buffer.alloc(12 + data.length);
    b.writeUInt32BE(data.length, 0);
    b.write(type, 4, 'latin1');
    data.copy(b, 8);
    b.writeUInt32BE(crc(b.subarray(4, 8 + data.length)), 8 + data.length);
    return b;
  };
  const raw = Buffer.alloc(h * (1 + w * 3));
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) raw.set(f(x, y), y * (1 + w * 3) + 1 + x * 3);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function zqconv(args) {
  try {
    execFileSync(path.join(h.LINUX, 'zqconv'), args, { cwd: dir, stdio: 'pipe' });
    return 0;
  } catch (e) { return e.status; }
}

async function page() {
  const p = await h.openPage(suite.browser, suite.server.origin);
  await p.goto(suite.server.origin + '/');
  await h.settled(p);
  return p;
}

// The page's picture of a file brought in, once the editor has opened it.
async function bringIn(p, file) {
  const [chooser] = await Promise.all([p.waitForEvent('filechooser'), p.click('#bring-in')]);
  await chooser.setFiles(file);
  await p.waitForFunction(name => {
    const m = window.morventaPage;
    return m.lastConversion && m.waiting && m.module.FS.analyzePath('/work/' + name).exists;
  }, path.basename(file).replace(/\.[^.]*$/, '').slice(0, 8) + '.zq', { timeout: 20000 });
  await h.settled(p);
}

const CASES = [
  // 16 colours, 320 x 200: as it is.
  { name: 'small.png', w: 320, h: 200, f: (x, y) => { const v = ((x >> 4) + (y >> 4)) % 16 * 17; return [v, 255 - v, v >> 1]; }, quantize: false },
  // Pixel art at 2 x: fitted by the whole factor, quantized.
  { name: 'blocks.png', w: 1280, h: 800, f: (x, y) => { const v = ((x >> 5) + (y >> 5)) % 16 * 17; return [v, 255 - v, (v * 3) & 255]; }, quantize: true },
  // A smooth picture of 800 x 600: fitted by the area mean, quantized.
  { name: 'smooth.png', w: 800, h: 600, f: (x, y) => [x * 255 / 799 | 0, y * 255 / 599 | 0, (x + y) * 127 / 1398 | 0], quantize: true },
];

for (const c of CASES) {
  test('a PNG brought in: ' + c.name, async () => {
    const file = path.join(dir, c.name);
    fs.writeFileSync(file, png(c.w, c.h, c.f));
    const out = c.name.replace(/\.png$/, '.zq');
    const exact = zqconv([c.name, 'x-' + out]);
    assert.strictEqual(exact === 0, !c.quantize, 'zqconv without --quantize');
    if (exact !== 0) assert.strictEqual(zqconv(['--quantize', '--fit', c.name, 'x-' + out]), 0);
    const want = fs.readFileSync(path.join(dir, 'x-' + out));
    const p = await page();
    await bringIn(p, file);
    const got = Buffer.from(await p.evaluate(name => Array.from(window.morventaPage.module.FS.readFile('/work/' + name)), out));
    assert.ok(got.equals(want), out + ' differs from zqconv\'s');
    // Opened in the editor (M with its name): the title names it.
    assert.ok((await p.title()).startsWith('morventa - ' + out + ' - '), await p.title());
    assert.deepStrictEqual(p.foreign, []);
    assert.deepStrictEqual(p.errors, []);
    await p.context().close();
  });
}

test('a JPEG brought in: decoded by the browser, quantized into a picture', async () => {
  const p = await page();
  // A photograph-like JPEG, encoded by the browser.
  const jpeg = await p.evaluate(async () => {
    const c = new OffscreenCanvas(960, 720);
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, 960, 720);
    grad.addColorStop(0, '#f80'); grad.addColorStop(0.5, '#38c'); grad.addColorStop(1, '#132');
    g.fillStyle = grad; g.fillRect(0, 0, 960, 720);
    g.fillStyle = '#fff'; g.beginPath(); g.arc(480, 300, 120, 0, 7); g.fill();
    return Array.from(new Uint8Array(await (await c.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer()));
  });
  const file = path.join(dir, 'photo.jpg');
  fs.writeFileSync(file, Buffer.from(jpeg));
  await bringIn(p, file);
  const r = await p.evaluate(() => ({ code: window.morventaPage.lastConversion.code, size: window.morventaPage.module.FS.readFile('/work/photo.zq').length }));
  assert.strictEqual(r.code, 0);
  assert.ok(r.size > 51);
  await p.context().close();
});

test('the script\'s fades: fadeview\'s GIF', async () => {
  const steps = ['B04\rbi\r', 'O777P3\rpc\r', 'W13\rwo\r'];
  const linux = h.runLinux({ steps, files: { 'sample.zq': h.sample() }, args: ['-msample.zq', '-osample.mml'] });
  for (const [name, bytes] of Object.entries(linux.folder)) fs.writeFileSync(path.join(dir, name), bytes);
  execFileSync(path.join(h.LINUX, 'fadeview'), ['-o', 'want.gif', 'sample.mml'], { cwd: dir });
  const p = await page();
  for (const s of steps) for (const ch of s) { await p.keyboard.press(h.keyName(ch)); await h.settled(p); }
  await p.click('#fades');
  await p.waitForFunction(() => document.getElementById('fade-view').open, null, { timeout: 20000 });
  const gif = Buffer.from(await p.evaluate(() => Array.from(window.morventaPage.lastFades.files.get('fades.gif'))));
  assert.ok(gif.equals(fs.readFileSync(path.join(dir, 'want.gif'))), 'the GIF differs from fadeview\'s');
  const [d] = await Promise.all([p.waitForEvent('download'), p.click('#fade-download')]);
  assert.ok(fs.readFileSync(await d.path()).equals(gif));
  assert.deepStrictEqual(p.errors, []);
  await p.context().close();
});
