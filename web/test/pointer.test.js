// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer on the page's canvas as the window's: a click on a slot's
// square of the bar selects it, the wheel over it raises its levels; the
// screen and text as after the same keys on the Linux build.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const h = require('./harness');

const suite = h.pageSuite(test);

test('a click and a wheel turn on the bar', async () => {
  const files = { 'sample.zq': h.sample() };
  const args = ['-msample.zq', '-osample.mml'];
  const start = h.runLinux({ steps: [], files, args });
  const barRow = start.text.toString().split('\n').findIndex(l => l.includes('□'));
  assert.ok(barRow > 0);
  const want = h.runLinux({ steps: ['66666', '789789'], files, args });

  const page = await h.openPage(suite.browser, suite.server.origin, {
    init: { fn: () => { window.morventaEnv = { MORVENTA_SCREENSHOT: '/tmp/s', MORVENTA_TEXT_DUMP: '/tmp/t' }; } },
  });
  await page.goto(suite.server.origin + '/');
  await h.settled(page);
  const scale = await page.evaluate(() => document.getElementById('screen').clientWidth / 640);
  // Slot 5's square: three cells a slot (the square and a blank).
  const at = { x: (5 * 24 + 8) * scale, y: (barRow * 16 + 8) * scale };
  await page.locator('#screen').click({ position: at });
  await h.settled(page);
  await page.mouse.move((await page.locator('#screen').boundingBox()).x + at.x, (await page.locator('#screen').boundingBox()).y + at.y);
  for (let i = 0; i < 2; i++) {
    await page.mouse.wheel(0, -100);
    await h.settled(page);
  }
  await page.evaluate(() => window.morventaPage.endInput());
  await page.waitForFunction(() => window.morventaPage.exitStatus !== null);
  const got = await page.evaluate(() => {
    const FS = window.morventaPage.module.FS;
    return { s: Array.from(FS.readFile('/tmp/s')), t: Array.from(FS.readFile('/tmp/t')) };
  });
  assert.strictEqual(Buffer.from(got.t).toString(), want.text.toString());
  assert.ok(Buffer.from(got.s).equals(want.screenshot));
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});
