#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's figures in Debian's chromium (headless), against build-web/:
// - navigation to the first frame of the picture (the animation frame that
//   paints it), beside a blank page with one 640 x 400 canvas, the two
//   interleaved in one run, each in a fresh context (nothing cached), and
//   the page's start in its steps;
// - a key to the changed frame (the key event's time to the animation
//   frame that paints its frame), p50 and p95 over alternating level keys;
// - the page's files as a server sends them (gzip -9).
//   node web/bench.js [RUNS]
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./test/harness');

const RUNS = Number(process.argv[2] || 10);
const BLANK = '<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body>' +
  '<canvas id="c" width="640" height="400"></canvas><script>requestAnimationFrame(() => { window.shownAt = performance.now(); });' +
  '</script></body></html>';

function quantile(a, q) {
  const s = [...a].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}
const median = a => quantile(a, 0.5);

async function main() {
  const server = await h.serve();
  // The blank page beside the page's own files.
  const own = server.listeners('request')[0];
  server.removeAllListeners('request');
  server.on('request', (req, res) => {
    if (req.url === '/blank.html') {
      res.writeHead(200, { 'content-type': 'text/html', 'cache-control': 'no-store' });
      res.end(BLANK);
      return;
    }
    own(req, res);
  });
  const browser = await h.launch();
  const page = [], blank = [], steps = [];
  for (let i = 0; i < RUNS; i++) {
    for (const which of ['page', 'blank']) {
      const context = await browser.newContext({ locale: 'ja-JP' });
      const p = await context.newPage();
      if (which === 'page') {
        await p.goto(server.origin + '/');
        await p.waitForFunction(() => window.morventaPage && window.morventaPage.firstFrameAt > 0, null, { timeout: 30000 });
        const got = await p.evaluate(() => ({ ...window.morventaPage.marks, first: window.morventaPage.firstFrameAt }));
        page.push(got.first);
        steps.push(got);
      } else {
        await p.goto(server.origin + '/blank.html');
        await p.waitForFunction(() => window.shownAt > 0);
        blank.push(await p.evaluate(() => window.shownAt));
      }
      await context.close();
    }
  }
  console.log(`first frame: page ${median(page).toFixed(1)} ms median (${Math.min(...page).toFixed(1)}..${Math.max(...page).toFixed(1)}), ` +
              `blank canvas ${median(blank).toFixed(1)} ms median; ratio ${(median(page) / median(blank)).toFixed(2)} (goal <= 3)`);
  // The start's steps (page.js's marks): the module compiled and its
  // instance made, the data fetched, main called, the first frame presented.
  const step = n => median(steps.map(s => s[n]).filter(v => v > 0));
  console.log('start steps (median ms): ' + ['wasm', 'instance', 'data', 'main', 'present']
    .map(n => `${n} ${step(n).toFixed(1)}`).join(', '));

  // A key to its frame.
  const context = await browser.newContext({ locale: 'ja-JP' });
  const p = await context.newPage();
  await p.goto(server.origin + '/');
  await h.settled(p);
  await p.evaluate(() => { window.morventaPage.latencies = []; });
  const KEYS = 200;
  for (let i = 0; i < KEYS; i++) {
    await p.keyboard.press(i % 2 ? 'Digit1' : 'Digit7');
    await h.settled(p);
    await p.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  const lat = await p.evaluate(() => window.morventaPage.latencies);
  console.log(`key to frame: p50 ${median(lat).toFixed(2)} ms, p95 ${quantile(lat, 0.95).toFixed(2)} ms over ${lat.length} keys (goal p95 <= 16.7)`);
  await context.close();
  await browser.close();
  server.close();

  // The page's files, compressed as a server sends them.
  const files = ['index.html', 'page.js', 'page.css', 'morventa.js', 'morventa.wasm', 'morventa-tools.js',
                 'morventa-tools.wasm', 'data/sample.zq', 'data/locale/en/LC_MESSAGES/morventa.mo',
                 'data/fonts/morventa-glyphs.bin'];
  let total = 0;
  const parts = [];
  for (const f of files) {
    const body = fs.readFileSync(path.join(h.WEB, f));
    const n = zlib.gzipSync(body, { level: 9 }).length;
    total += n;
    parts.push(`${f} ${(n / 1024).toFixed(0)} KiB`);
  }
  console.log(`page files: ${(total / 1e6).toFixed(2)} MB compressed (goal <= 3 MB): ${parts.join(', ')}`);
}

main().catch(e => { console.error(e); process.exit(1); });
