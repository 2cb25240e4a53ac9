// browser: the site in headless chromium: the module's headless run against the native player's,
// then played runs: click to start, Escape in each stage, pause on a hidden tab, the info panel,
// a tap in the final wait, and the page's answer to a bad address.
//   FLAMECUBE_WEB_SCREENSHOTS=DIR  also saves each stage as DIR/web-<stage>.png (docs/ for the README);
//                                  the object scene is then shot later in its run, where it burns.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';

import { serve } from '../../scripts/serve.mjs';
import { FRAME_LOG_REFERENCE, SINGLE_PAGE, TEST_SITE, launchBrowser, nativeRun, referenceArgs, sha256, withTempDir } from './support.mjs';

const SHOTS = process.env.FLAMECUBE_WEB_SCREENSHOTS || '';
const VIEWPORT = { width: 960, height: 720 };
const OBJECT_SHOT_FRAME = SHOTS ? 1380 : 60;
const reference = readFileSync(FRAME_LOG_REFERENCE, 'utf8');

let server;
let browser;
let base;

before(async () => {
  server = await serve(TEST_SITE);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openPage(query, options = {}, address = base) {
  const page = await browser.newPage({ viewport: VIEWPORT, ...options });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address + query);
  await page.waitForFunction(() => ['ready', 'error'].includes(window.flamecube?.report.state));
  return { page, errors };
}

const report = (page) => page.evaluate(() => window.flamecube.report);
const stageIs = (page, stage, frame = 0) =>
  page.waitForFunction(([s, f]) => window.flamecube.stage() === s && window.flamecube.frame() >= f, [stage, frame],
    { timeout: 120000, polling: 20 });

// Escape held as a finger holds it: long enough for the demo to poll the port.
async function escape(page) {
  await page.keyboard.down('Escape');
  await page.waitForTimeout(120);
  await page.keyboard.up('Escape');
}

async function shoot(page, stage) {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, `web-${stage}.png`) });
}

test('the page\'s headless run and its audio worklet\'s music are the native run, core by core', async (t) => {
  const { page, errors } = await openPage('?seed=1234');
  await shoot(page, 'start');
  await withTempDir(async (dir) => {
    for (const [index, core] of ['nuked', 'woody', 'mame'].entries()) {
      const native = nativeRun(core, dir);
      // The module's headless run, then its stamped writes through the worklet the page plays them with.
      const worklet = await page.evaluate(async ([args, i]) => {
        const run = await window.flamecube.headless({ args });
        const played = await window.flamecube.worklet({ core: i, writes: run.writes, end: run.end, frames: run.pcmFrames });
        delete run.writes;
        return { run, played };
      }, [referenceArgs(core), index]);
      const web = worklet.run;
      assert.equal(web.status, 0);
      assert.equal(web.frameLog, reference, `${core}: frame log`);
      assert.equal(web.oplLog, native.oplLog, `${core}: register log`);
      assert.equal(web.pcmFrames * 4, native.pcm.length, `${core}: PCM length`);
      assert.equal(web.pcmSha256, sha256(native.pcm), `${core}: PCM`);
      assert.equal(worklet.played.pcmSha256, sha256(native.pcm), `${core}: the worklet's PCM`);
      assert.ok(worklet.played.silentAfter, `${core}: the worklet's music ends with the native run's`);
      t.diagnostic(`${core}: whole headless run in chromium ${web.ms.toFixed(0)} ms`);
    }
  });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a played run: click, Escape in the picture and the final wait, pause while hidden, the info panel', async (t) => {
  const { page, errors } = await openPage('?seed=1234');
  await page.click('#start');
  await stageIs(page, 'picture', 40);
  await shoot(page, 'picture');
  // The picture scene listens while the picture wobbles (its first 100 frames).
  await escape(page);
  await stageIs(page, 'object', 1);
  const picture = (await report(page)).presents.length;
  assert.ok(picture < 100, `the picture scene ended early (${picture} frames shown)`);

  // Tab: the panel names the scene, its frame and rate, and the song step, as the window's does.
  await page.keyboard.press('Tab');
  await stageIs(page, 'object', 30);
  const lines = await page.textContent('#info');
  assert.match(lines, /(^|\n)object frame \d+\n\d+\.\d fps\nsong step \d+$/);
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => !/fps/.test(document.getElementById('info').textContent));
  // F1 shows the keys the page offers, from the player's own table; F1 again closes them.
  await page.keyboard.press('F1');
  await page.waitForSelector('#help', { state: 'visible' });
  const help = await page.textContent('#help');
  assert.match(help, /Escape +shorten the demo/);
  assert.match(help, /Tab +show the scene, frame, frame rate and song step/);
  assert.doesNotMatch(help, /screenshot/);
  await page.keyboard.press('F1');
  await page.waitForSelector('#help', { state: 'hidden' });
  // M mutes, with the window's notice; M again brings the sound back.
  await page.keyboard.press('m');
  await page.waitForFunction(() => /muted/.test(document.getElementById('info').textContent));
  await page.keyboard.press('m');
  await page.waitForFunction(() => /sound on/.test(document.getElementById('info').textContent));

  // The screen follows the window: the largest 4:3 box, drawn at whole multiples of 320 by 200.
  const canvas = () =>
    page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.clientWidth, c.clientHeight, c.width, c.height];
    });
  assert.deepEqual(await canvas(), [960, 720, 960, 800]);
  await page.setViewportSize({ width: 700, height: 900 });
  await page.waitForFunction(() => document.getElementById('screen').clientWidth === 700);
  assert.deepEqual(await canvas(), [700, 525, 640, 600]);
  await page.setViewportSize(VIEWPORT);

  // A hidden tab holds the frames and the music; a visible one lets them go on.
  const visibility = (state) =>
    page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
  await visibility('hidden');
  const held = await page.evaluate(() => window.flamecube.frame());
  await page.waitForTimeout(400);
  assert.equal(await page.evaluate(() => window.flamecube.frame()), held, 'frames went on while hidden');
  assert.equal(await page.evaluate(() => window.flamecube.paused()), true);
  await visibility('visible');
  await stageIs(page, 'object', held + 10);

  // The Escape that ended the picture may still have been down for the object scene's first
  // frame, as on the keyboard it stands for; another one makes sure the scene burns out.
  await escape(page);
  await stageIs(page, 'wait');
  await page.waitForTimeout(300);
  await shoot(page, 'credits');
  await escape(page);
  await page.waitForFunction(() => window.flamecube.report.state === 'ended', null, { timeout: 10000 });
  const r = await report(page);
  assert.deepEqual(r.stages.map((s) => s.stage), ['picture', 'object', 'wait']);
  // Left alone, this wait would last until the song's midpoint, some 20 s away.
  const wait = r.runEndedAt - r.stages[2].at;
  assert.ok(wait < 3000, `Escape ended the final wait (after ${wait.toFixed(0)} ms)`);
  assert.equal(r.audio, 'worklet');
  assert.ok(await page.isVisible('#start'), 'the page offers to play again');
  t.diagnostic(`click to first frame ${(r.firstFrameAt - r.clickAt).toFixed(1)} ms; ${r.presents.length} frames; ` +
    `audio underruns ${r.underruns}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page as one file plays from file://, its music from the worklet it carries', async (t) => {
  const bytes = readFileSync(SINGLE_PAGE);
  const gzipped = gzipSync(bytes, { level: 9 }).length;
  t.diagnostic(`${SINGLE_PAGE}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
  assert.ok(gzipped <= 200 * 1024, `the single page is ${gzipped} bytes gzipped`);
  const { page, errors } = await openPage('?seed=1234&scene=object', {}, pathToFileURL(SINGLE_PAGE).href);
  assert.equal((await report(page)).state, 'ready');
  await page.click('#start');
  await stageIs(page, 'object', 60);
  // The music has sounded: the worklet played a second of it, not in silence, and on time.
  await page.waitForFunction(() => window.flamecube.music().played > 44100 && window.flamecube.music().peak > 0.05);
  const music = await page.evaluate(() => window.flamecube.music());
  assert.equal((await report(page)).audio, 'worklet');
  assert.equal(music.underruns, 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Escape in the object scene: its pass of 180 frames runs out, then the credits', async () => {
  const { page, errors } = await openPage('?seed=1234&scene=object');
  await page.click('#start');
  await stageIs(page, 'object', OBJECT_SHOT_FRAME);
  await shoot(page, 'object');
  await escape(page);
  await stageIs(page, 'wait');
  const shown = (await report(page)).presents.length;
  assert.equal(shown % 180, 0, `the scene ended with its pass (${shown} frames)`);
  assert.ok(shown <= OBJECT_SHOT_FRAME + 180, `the scene ended early (${shown} frames)`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a tap is Escape; the page plays again', async () => {
  const { page, errors } = await openPage('?seed=1234&scene=object&mute', { hasTouch: true });
  const tap = () =>
    page.evaluate(() => {
      // A finger on the glass for a moment.
      const target = document.getElementById('screen');
      const box = target.getBoundingClientRect();
      const event = (type) => new PointerEvent(type, { pointerType: 'touch', pointerId: 7, bubbles: true,
        clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 });
      target.dispatchEvent(event('pointerdown'));
      target.dispatchEvent(event('pointerup'));
    });
  for (const run of [1, 2]) {
    await page.click('#start');
    await stageIs(page, 'object', 20);
    await tap();
    await stageIs(page, 'wait');
    const shown = (await report(page)).presents.length;
    assert.equal(shown, 180, `run ${run}: the tap ended the scene with its first pass`);
    await page.waitForTimeout(100);
    await escape(page);
    await page.waitForFunction(() => window.flamecube.report.state === 'ended', null, { timeout: 10000 });
    assert.equal((await report(page)).audio, 'clock');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('F11, the corner button and a double-click toggle fullscreen', async () => {
  const { page, errors } = await openPage('?scene=none&mute');
  const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
  const toggled = (expected) => page.waitForFunction((e) => (document.fullscreenElement?.id ?? null) === e, expected);
  await page.keyboard.press('F11'); // before the start too
  await toggled('stage');
  await page.click('#start');
  await page.keyboard.press('F11');
  await toggled(null);
  await page.click('#fullscreen');
  await toggled('stage');
  await page.dblclick('#screen');
  await toggled(null);
  assert.equal(await fullscreen(), null);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the address keys of older links still choose the run', async () => {
  const { page, errors } = await openPage('?seed=1234&scene=object&fps=35&core=woody&mute=yes');
  assert.equal((await report(page)).state, 'ready');
  await page.click('#start');
  await stageIs(page, 'object', 5);
  assert.equal((await report(page)).audio, 'clock');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a bad address gets one clear line instead of the start prompt', async () => {
  const long = 'x'.repeat(500);
  const cases = [
    // The command line's messages for the options these keys stand for.
    ['?seed=70000&scene=intro', [/bad value for seed: "70000" \(expected 0 to 65535\)/,
      /bad value for scene: "intro" \(expected all, picture, object or none\)/]],
    // Echoed values are cut short, and nothing in them can reorder or hide the rest of the line.
    [`?scene=${long}`, [new RegExp(`scene: "${'x'.repeat(60)}…" \\(expected`)]],
    ['?core=%E2%80%AEekun%E2%81%A6%0A', [/bad value for core: "ekun" \(expected nuked, woody, mame or ken\)$/]],
    ['?sede=1&seed=2&seed=3', [/^unknown address key "sede" \(known: fps, seed, scene, core, mute\); seed is given more than once$/]],
    ['?a=1&b=2&c=3&d=4&e=5&f=6', [/unknown address key "d" .*; and 2 more$/]],
  ];
  for (const [query, expected] of cases) {
    const { page } = await openPage(query);
    const r = await report(page);
    assert.equal(r.state, 'error', query);
    const text = await page.textContent('#error');
    for (const e of expected) assert.match(text, e, query);
    assert.ok(text.length < 400, `${query}: a line of ${text.length} characters`);
    assert.doesNotMatch(text, /[\u202a-\u202e\u2066-\u2069\n]/, query);
    assert.equal(await page.isVisible('#prompt'), false);
    await page.close();
  }
});
