// SPDX-License-Identifier: GPL-3.0-or-later
// Keyed runs of the page against the Linux build's for the same keys: the
// folder's files (script, picture, strip), the screenshot, the text dump,
// the console log and the status are byte for byte the same.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const h = require('./harness');

// A 48-byte RGB palette (R), and a second picture (M).
const RGB = Buffer.from(Array.from({ length: 48 }, (_, i) => (i * 37) % 256));

const CASES = [
  { name: 'snapshot with an empty comment', steps: ['7X\r', 'Q\r'] },
  { name: 'snapshots with a Shift-JIS comment', steps: ['6699X', { text: '夕焼けの空①Ⅲ㈱' }, '\r', '1X', { text: 'ｶﾀｶﾅと■' }, '\rQ\r'] },
  { name: 'a comment on the screen: NEC row 13 from the fallback font', steps: ['X', { text: '①Ⅲ㈱と夕焼け' }] },
  { name: 'fades in and out of black and white', steps: ['B04\rbi\r', 'B14\rbo\r', 'W0\rwi\r', 'W13\rwo\r', 'Q\r'] },
  { name: 'palette change fade', steps: ['O777P3\r', { text: '変化' }, '\rQ\r'] },
  { name: 'synchronised fades on 3 channels', args: ['-msample.zq', '-osample.mml', '-c3', '-G'],
    steps: ['B02\rsync\r', 'W15\r\r', 'O9P2\rp\r', 'Q\r'] },
  { name: 'a fade of one step writes nothing', steps: ['B01\r', 'X\b'] },
  { name: 'save into the picture', steps: ['777888S', 'Q\r'] },
  { name: 'RGB palette and another picture', files: { 'pal.rgb': RGB, 'other.zq': null },
    steps: ['Rpal.rgb\r', 'X\r', 'Mother\r', 'Q\r'] },
  { name: 'bar moved', steps: ['U', '4', 'U', 'Q\r'] },
  { name: 'help screen', steps: ['?'] },
  { name: 'help screen and back, in English', steps: ['?', '\r77'], locale: 'en-US', lang: 'en_US.UTF-8' },
  { name: 'English prompts and the text after Q', steps: ['X', { text: 'dusk' }, '\rB3\rfade\rQ'], locale: 'en-GB', lang: 'en_GB.UTF-8' },
  { name: 'a run ended at a prompt', steps: ['P2\r'] },
];

const suite = h.pageSuite(test);

for (const c of CASES) {
  test(c.name, async () => {
    const files = { 'sample.zq': h.sample() };
    for (const [k, v] of Object.entries(c.files || {})) files[k] = v || h.sample();
    const steps = c.steps;
    const args = c.args || ['-msample.zq', '-osample.mml'];
    const linux = h.runLinux({ steps, files, args, lang: c.lang || 'C.UTF-8' });
    const web = await h.runWeb(suite.browser, suite.server.origin, { steps, files, args, locale: c.locale || 'ja-JP' });
    assert.deepStrictEqual(web.foreign, [], 'requests left the origin');
    assert.deepStrictEqual(web.errors, []);
    assert.strictEqual(web.status, linux.status, 'status; Linux stderr: ' + linux.stderr);
    assert.deepStrictEqual(Object.keys(web.folder).sort(), Object.keys(linux.folder).sort());
    for (const name of Object.keys(linux.folder))
      assert.ok(web.folder[name].equals(linux.folder[name]), name + ' differs');
    assert.ok(linux.screenshot && web.screenshot.equals(linux.screenshot), 'screenshot differs');
    assert.strictEqual(web.canvasMatches, true, 'the canvas shows another frame than the screenshot');
    assert.ok(web.text.equals(linux.text), 'text dump differs:\n' + web.text + '\n---\n' + linux.text);
    assert.ok(web.console.equals(linux.console), 'console log differs');
  });
}
