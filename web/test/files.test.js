// SPDX-License-Identifier: GPL-3.0-or-later
// The page's folders: a folder picked with the directory picker (here the
// origin's private folder stands in for one) is the current folder, its
// script appended to in place, each append there before the next key is
// read; without the picker the folder lives in the browser's storage across
// reloads and the script comes as a download. Each against the Linux build.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const h = require('./harness');

const suite = h.pageSuite(test);

const OLD_SCRIPT = Buffer.from('c:an older script;\r\n');

async function typeSteps(page, steps) {
  for (const s of steps) {
    if (typeof s === 'string') {
      for (const ch of s) {
        await page.keyboard.press(h.keyName(ch));
        await h.settled(page);
      }
    } else {
      await page.keyboard.insertText(s.text);
      await h.settled(page);
    }
  }
}

// The picked folder's file, read by the page.
function pickedFile(page, name) {
  return page.evaluate(async name => {
    const root = await navigator.storage.getDirectory();
    const dir = await root.getDirectoryHandle('picked');
    try {
      return Array.from(new Uint8Array(await (await (await dir.getFileHandle(name)).getFile()).arrayBuffer()));
    } catch (e) { return null; }
  }, name).then(a => a && Buffer.from(a));
}

test('a picked folder: the script appended in place, the picture saved there', async () => {
  const sample = h.sample();
  const page = await h.openPage(suite.browser, suite.server.origin, {
    init: {
      fn: () => {
        window.showDirectoryPicker = async () => {
          const root = await navigator.storage.getDirectory();
          return root.getDirectoryHandle('picked', { create: true });
        };
      },
    },
  });
  await page.goto(suite.server.origin + '/');
  await h.settled(page);
  // The folder as the user has it: a picture and a script of theirs.
  await page.evaluate(async ([pic, old]) => {
    const root = await navigator.storage.getDirectory();
    const dir = await root.getDirectoryHandle('picked', { create: true });
    for (const [name, bytes] of [['sample.zq', pic], ['sample.mml', old]]) {
      const w = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await w.write(new Uint8Array(bytes));
      await w.close();
    }
  }, [Array.from(sample), Array.from(OLD_SCRIPT)]);
  await page.click('#open-folder');
  await page.waitForFunction(() => window.morventaPage.folder.kind === 'picked' && window.morventaPage.waiting);
  // The title names the script in the picked folder, not by the module's path.
  assert.match(await page.title(), /: picked\/sample\.mml - /);
  assert.ok(!(await page.title()).includes('/work'), await page.title());
  const steps = ['99X', { text: '夜明け' }, '\r'];
  await typeSteps(page, steps);
  const files = { 'sample.zq': sample, 'sample.mml': OLD_SCRIPT };
  // Before any further key, the append is in the folder's file.
  const first = h.runLinux({ steps, files, args: ['-msample.zq', '-osample.mml'] });
  assert.ok((await pickedFile(page, 'sample.mml')).equals(first.folder['sample.mml']));
  const more = ['B2\rkuro\r', '777S'];
  await typeSteps(page, more);
  const linux = h.runLinux({ steps: [...steps, ...more], files, args: ['-msample.zq', '-osample.mml'] });
  assert.ok((await pickedFile(page, 'sample.mml')).equals(linux.folder['sample.mml']));
  assert.ok((await pickedFile(page, 'sample.zq')).equals(linux.folder['sample.zq']));
  assert.ok(!linux.folder['sample.zq'].equals(sample), 'S changed the picture');
  assert.deepStrictEqual(page.foreign, []);
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('no directory picker: the folder in storage across a reload, the script downloaded', async () => {
  const context = await suite.browser.newContext({ locale: 'ja-JP', acceptDownloads: true });
  await context.addInitScript(() => { Object.defineProperty(window, 'showDirectoryPicker', { value: undefined }); });
  const foreign = [];
  await context.route('**/*', route => {
    if (route.request().url().startsWith(suite.server.origin + '/')) return route.continue();
    foreign.push(route.request().url());
    return route.abort();
  });
  const page = await context.newPage();
  const download = async () => {
    const [d] = await Promise.all([page.waitForEvent('download'), page.click('#download-script')]);
    assert.strictEqual(d.suggestedFilename(), 'sample.mml');
    return fs.readFileSync(await d.path());
  };
  await page.goto(suite.server.origin + '/');
  await h.settled(page);
  assert.ok(await page.isVisible('#download-script'));
  assert.match(await page.title(), /: sample\.mml - /);
  assert.ok(!(await page.title()).includes('/work'), await page.title());
  const steps = ['6X', { text: 'ｶﾅ' }, '\r'];
  await typeSteps(page, steps);
  const files = { 'sample.zq': h.sample() };
  const first = h.runLinux({ steps, files, args: ['-msample.zq', '-osample.mml'] });
  assert.ok((await download()).equals(first.folder['sample.mml']));
  // The tab closed and opened again: the script is still there, and grows.
  await page.reload();
  await h.settled(page);
  const more = ['B3\rkuro\r'];
  await typeSteps(page, more);
  // Linux: a second run in the folder the first left.
  const second = h.runLinux({ steps: more, files: first.folder, args: ['-msample.zq', '-osample.mml'] });
  assert.ok(second.folder['sample.mml'].length > first.folder['sample.mml'].length);
  assert.ok((await download()).equals(second.folder['sample.mml']));
  assert.deepStrictEqual(foreign, []);
  await context.close();
});
