// browser: the site in headless chromium and firefox-esr: the module's headless run against the
// native player's, in the flavour each browser gets and in the plain one; played runs (start,
// Escape in each stage, the player's keys and panels, pause on a hidden tab, R, the silent start
// where the audio never starts); the page as one file from file://; the page's controls and focus;
// the CRT look against the native player's; its share card; its answer to a bad address.
//   FLAMECUBE_WEB_SCREENSHOTS=DIR  also saves each stage as DIR/web-<stage>.png (docs/ for the README);
//                                  the object scene is then shot later in its run, where it burns.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import { BROWSERS, fileUrl, launch, openPage, waitFor } from './browsers.mjs';
import {
  FRAME_LOG_REFERENCE, MODULE_FILES, NATIVE, SINGLE_PAGE, SITE, TEST_SITE, animationFrames, ended, hold, loaded, nativeRun, referenceArgs, report,
  serveSite, sha256, shown, stageIs, textOf, waitShown, withTempDir,
} from './support.mjs';

const SHOTS = process.env.FLAMECUBE_WEB_SCREENSHOTS || '';
const OBJECT_SHOT_FRAME = SHOTS ? 1380 : 60;
const NO_SOUND = 'no sound device: playing without sound';
const CORES = ['nuked', 'woody', 'mame']; // the first three of the chip module's list of cores
const reference = readFileSync(FRAME_LOG_REFERENCE, 'utf8');

async function shoot(page, stage) {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, `web-${stage}.png`) });
}

// Waits for the notice in the middle of the bottom edge to say `pattern`.
const noticeSays = (page, pattern) =>
  waitFor(page, (p) => new RegExp(p).test(document.getElementById('notice').textContent) &&
    !document.getElementById('notice').hidden, pattern.source);

// The module files the page fetched, by name.
const modulesFetched = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .map((e) => new URL(e.name).pathname.split('/').pop()).filter((file) => file.endsWith('.wasm')));

// A browser without WebAssembly SIMD: it validates no module that uses it (here none at all).
function noSimd() {
  WebAssembly.validate = () => false;
}

// An AudioContext whose resume() never settles, as in a browser without a sound device.
function audioThatNeverStarts() {
  AudioContext.prototype.resume = () => new Promise(() => {});
}

// A sound device that answers late: resume() settles 2.5 s after it was asked, after the page has
// given up waiting (the delay is the device's, not a wait for a state).
function audioThatStartsLate() {
  const resume = AudioContext.prototype.resume;
  AudioContext.prototype.resume = function late() {
    return new Promise((resolve, reject) => setTimeout(() => resume.call(this).then(resolve, reject), 2500));
  };
}

for (const name of BROWSERS) {
  describe(name, () => {
    let browser;
    let site;
    const open = async (query, options) => {
      const page = await openPage(browser, site.base + query, options);
      await loaded(page);
      return page;
    };

    before(async () => {
      site = await serveSite(TEST_SITE);
      browser = await launch(name);
    });
    after(async () => {
      await browser?.close();
      site?.close();
    });

    // The exactness of every core is the node test's and chromium's; firefox checks the default core.
    // Both browsers run WebAssembly SIMD: the page fetches that module only.
    test('the page\'s headless run and its audio worklet\'s music are the native run, core by core', async (t) => {
      const page = await open('?seed=1234');
      if (name === 'chromium') await shoot(page, 'start');
      assert.equal((await report(page)).module, 'simd');
      assert.deepEqual(await modulesFetched(page), [MODULE_FILES.simd]);
      await withTempDir(async (dir) => {
        for (const core of name === 'chromium' ? CORES : CORES.slice(0, 1)) {
          const native = nativeRun(core, dir);
          // The module's headless run, then its stamped writes through the worklet the page plays them with.
          const { web, played } = await page.evaluate(async ([args, index]) => {
            const run = await window.flamecube.headless({ args });
            const music = await window.flamecube.worklet({ core: index, writes: run.writes, end: run.end,
              frames: run.pcmFrames });
            delete run.writes;
            return { web: run, played: music };
          }, [referenceArgs(core), CORES.indexOf(core)]);
          assert.equal(web.status, 0);
          assert.equal(web.frameLog, reference, `${core}: frame log`);
          assert.equal(web.oplLog, native.oplLog, `${core}: register log`);
          assert.equal(web.pcmFrames * 4, native.pcm.length, `${core}: PCM length`);
          assert.equal(web.pcmSha256, sha256(native.pcm), `${core}: PCM`);
          assert.equal(played.pcmSha256, sha256(native.pcm), `${core}: the worklet's PCM`);
          assert.ok(played.silentAfter, `${core}: the worklet's music ends with the native run's`);
          t.diagnostic(`${core}: whole headless run in ${name} ${web.ms.toFixed(0)} ms`);
        }
      });
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a played run: Escape in the picture and the final wait, the player\'s keys and panels, a hidden tab', async (t) => {
      const page = await open('?seed=1234');
      // The start control is a button with a short name, focused, so that Enter or Space starts.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'play');
      assert.equal(await textOf(page, '#play'), 'Click to start');
      await page.click('#play');
      await stageIs(page, 'picture', 40);
      if (name === 'chromium') await shoot(page, 'picture');
      // The picture scene listens while the picture wobbles (its first 100 frames).
      await hold(page, 'Escape');
      await stageIs(page, 'object', 1);
      const picture = (await report(page)).presents.length;
      assert.ok(picture < 100, `the picture scene ended early (${picture} frames shown)`);

      // Tab: the panel names the scene, its frame and rate, and the song step, as the window's does,
      // then the run's seed with a link to this run.
      await page.keyboard.press('Tab');
      await stageIs(page, 'object', 30);
      const lines = await textOf(page, '#status');
      assert.match(lines, /(^|\n)object frame \d+\n\d+\.\d fps\nsong step \d+\n\[[-=.#]+\]\n\d+:\d\d\.\d \/ \d+:\d\d\.\d$/);
      await waitShown(page, '#run');
      assert.equal(await textOf(page, '#seed'), '1234');
      const link = new URL(await page.$eval('#run-link', (a) => a.href));
      assert.equal(link.searchParams.get('seed'), '1234');
      await page.keyboard.press('Tab');
      await waitShown(page, '#run', false);
      // F1 shows the keys the page offers, from the player's own table; F1 again closes them.
      await page.keyboard.press('F1');
      await waitShown(page, '#help');
      const help = await textOf(page, '#help');
      assert.match(help, /Escape +shorten the demo/);
      assert.match(help, /R +restart: a new run/);
      assert.match(help, /C +the CRT look/);
      assert.doesNotMatch(help, /screenshot/);
      await page.keyboard.press('F1');
      await waitShown(page, '#help', false);
      // M mutes and - turns the volume down, with the window's notices; P pauses with a sign.
      const status = (pattern) => waitFor(page, (p) => new RegExp(p).test(document.getElementById('status').textContent),
        pattern.source);
      await page.keyboard.press('m');
      await status(/muted/);
      await page.keyboard.press('m');
      await status(/sound on/);
      await page.keyboard.press('-');
      await status(/volume 90%/);
      await page.keyboard.press('p');
      await waitShown(page, '#paused');
      await status(/paused$/);
      const still = await page.evaluate(() => window.flamecube.frame());
      await animationFrames(page, 10);
      assert.equal(await page.evaluate(() => window.flamecube.frame()), still, 'frames went on while paused');
      await page.keyboard.press('p');
      await waitShown(page, '#paused', false);

      // The screen follows the window: the largest 4:3 box, drawn at whole multiples of 320 by 200.
      const canvas = () => page.evaluate(() => {
        const c = document.getElementById('screen');
        return [c.clientWidth, c.clientHeight, c.width, c.height];
      });
      assert.deepEqual(await canvas(), [960, 720, 960, 800]);
      await page.setViewport({ width: 700, height: 900 });
      await waitFor(page, () => document.getElementById('screen').clientWidth === 700);
      assert.deepEqual(await canvas(), [700, 525, 640, 600]);
      await page.setViewport({ width: 960, height: 720 });

      // A hidden tab holds the frames and the music; a visible one lets them go on.
      const visibility = (state) => page.evaluate((v) => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
        document.dispatchEvent(new Event('visibilitychange'));
      }, state);
      await visibility('hidden');
      const held = await page.evaluate(() => window.flamecube.frame());
      await animationFrames(page, 10);
      assert.equal(await page.evaluate(() => window.flamecube.frame()), held, 'frames went on while hidden');
      assert.equal(await page.evaluate(() => window.flamecube.paused()), true);
      await visibility('visible');
      await stageIs(page, 'object', held + 10);

      // The Escape that ended the picture was still down for the object scene's first frame, as on
      // the keyboard it stands for; another one makes sure the scene burns out.
      await hold(page, 'Escape');
      await stageIs(page, 'wait');
      // The credits' wait says how to end it.
      await noticeSays(page, /^Escape ends the credits$/);
      if (name === 'chromium') await shoot(page, 'credits');
      await hold(page, 'Escape');
      await ended(page);
      const r = await report(page);
      assert.deepEqual(r.stages.map((s) => s.stage), ['picture', 'object', 'wait']);
      // Left alone, this wait would last until the song's midpoint, some 20 s away.
      const wait = r.runEndedAt - r.stages[2].at;
      assert.ok(wait < 3000, `Escape ended the final wait (after ${wait.toFixed(0)} ms)`);
      // Firefox without a sound device plays by the clock (the silent start's test is below).
      if (name === 'chromium') assert.equal(r.audio, 'worklet');
      assert.notEqual(r.wakeLock, 'held', 'the screen is let go after the run');
      // The page offers to play again, and this run's link; Tab now moves the focus as on any page.
      await waitShown(page, '#play');
      assert.equal(await textOf(page, '#play'), 'Click to play again');
      assert.ok(await shown(page, '#last-link'));
      assert.equal(new URL(await page.$eval('#last-link', (a) => a.href)).searchParams.get('seed'), '1234');
      t.diagnostic(`click to first frame ${(r.firstFrameAt - r.clickAt).toFixed(1)} ms; ${r.presents.length} frames; ` +
        `audio underruns ${r.underruns}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a browser without WebAssembly SIMD gets the plain module, and its run is the native one', async () => {
      const page = await open('?seed=1234', { before: noSimd });
      assert.equal((await report(page)).module, 'plain');
      assert.deepEqual(await modulesFetched(page), [MODULE_FILES.plain]);
      await withTempDir(async (dir) => {
        const native = nativeRun('nuked', dir);
        const web = await page.evaluate((args) => window.flamecube.headless({ args, audio: false }), referenceArgs('nuked'));
        assert.equal(web.status, 0);
        assert.equal(web.frameLog, reference, 'frame log');
        assert.equal(web.oplLog, native.oplLog, 'register log');
      });
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('Escape in the object scene: its pass of 180 frames runs out, then the credits', async () => {
      const page = await open('?seed=1234&scene=object');
      await page.click('#play');
      await stageIs(page, 'object', OBJECT_SHOT_FRAME);
      if (name === 'chromium') await shoot(page, 'object');
      await hold(page, 'Escape');
      await stageIs(page, 'wait');
      const shown180 = (await report(page)).presents.length;
      assert.equal(shown180 % 180, 0, `the scene ended with its pass (${shown180} frames)`);
      assert.ok(shown180 <= OBJECT_SHOT_FRAME + 180, `the scene ended early (${shown180} frames)`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // Firefox without a sound device never settles resume(); chromium is made to do the same.
    test('an audio start that never comes: the run plays without sound, saying so, and Escape works', async () => {
      const page = await open('?seed=1234&scene=object', name === 'chromium' ? { before: audioThatNeverStarts } : {});
      await page.click('#play');
      await noticeSays(page, new RegExp(`^${NO_SOUND}$`));
      await stageIs(page, 'object', 20);
      const r = await report(page);
      assert.equal(r.audio, 'clock');
      const waited = r.firstFrameAt - r.clickAt;
      assert.ok(waited >= 1400 && waited < 4000, `the run began ${waited.toFixed(0)} ms after the click`);
      await hold(page, 'Escape');
      await stageIs(page, 'wait');
      await hold(page, 'Escape');
      await ended(page);
      // Its control works again at once.
      await page.click('#play');
      await stageIs(page, 'object', 5);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // Its sound in a browser with a sound device is the desktop test's.
    test('the page as one file plays from file://, its music from the worklet it carries', async (t) => {
      if (name === 'chromium') {
        const bytes = readFileSync(SINGLE_PAGE);
        const gzipped = gzipSync(bytes, { level: 9 }).length;
        t.diagnostic(`${SINGLE_PAGE}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
        // The page to send keeps within 200 KB gzipped, everything it needs inside.
        assert.ok(gzipped <= 200 * 1024, `the single page is ${gzipped} bytes gzipped`);
      }
      const page = await openPage(browser, `${fileUrl(SINGLE_PAGE)}?seed=1234&scene=object`);
      await loaded(page);
      // It carries the plain module, and fetches none.
      assert.deepEqual([(await report(page)).state, (await report(page)).module], ['ready', 'plain']);
      assert.deepEqual(await modulesFetched(page), []);
      await page.click('#play');
      await stageIs(page, 'object', 30);
      if (name === 'chromium') {
        // The worklet played a second of music, not silence, and never waited.
        await waitFor(page, () => window.flamecube.music().played > 44100 && window.flamecube.music().peak > 0.05);
        const music = await page.evaluate(() => window.flamecube.music());
        assert.equal((await report(page)).audio, 'worklet');
        assert.equal(music.underruns, 0);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a sound device that answers late: the run starts without sound, then its music joins it',
      { skip: name !== 'chromium' }, async () => {
        const page = await open('?seed=1234&scene=object', { before: audioThatStartsLate });
        await page.click('#play');
        await noticeSays(page, new RegExp(`^${NO_SOUND}$`));
        assert.equal((await report(page)).audio, 'clock');
        await noticeSays(page, /^the sound device answered: the music plays$/);
        const { audio, rate } = await report(page);
        assert.equal(audio, 'worklet');
        // The music joined where the run was, not from its start, and is heard.
        const frames = await page.evaluate(() => window.flamecube.report.presents.length);
        await waitFor(page, () => window.flamecube.music().peak > 0.05);
        const music = await page.evaluate(() => window.flamecube.music());
        assert.ok(music.played / rate > (frames - 10) / 35, `music at ${music.played} frames, the picture at ${frames}`);
        assert.equal(music.underruns, 0);
        await hold(page, 'Escape');
        await stageIs(page, 'wait');
        await hold(page, 'Escape');
        await ended(page);
        assert.deepEqual(page.errors, []);
        await page.close();
      });

    test('R starts the run again from its beginning, with the same seed and volume', async () => {
      const page = await open('?seed=4321&scene=object');
      await page.click('#play');
      await stageIs(page, 'object', 40);
      await page.keyboard.press('-');
      await page.keyboard.press('r');
      await waitFor(page, () => window.flamecube.report.restarts === 1);
      await stageIs(page, 'object', 5);
      const r = await report(page);
      assert.ok(r.presents.length < 40, `the run started over (${r.presents.length} frames)`);
      assert.equal(r.seed, 4321);
      if (r.audio === 'worklet') {
        // The music started over with the run, on a fresh chip: less of it played than before R.
        await waitFor(page, () => window.flamecube.music().played > 0);
        const music = await page.evaluate(() => window.flamecube.music());
        assert.ok(music.played < (40 / 35) * r.rate, `the music at ${music.played} frames`);
        assert.equal(music.underruns, 0);
      }
      await page.keyboard.press('-');
      await waitFor(page, () => /volume 80%/.test(document.getElementById('status').textContent));
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // Every frame the page shows after a move is the whole run's frame at that place.
    test('the moves: scene keys, seeks, steps, the seek bar, the help\'s pause and L\'s loop, each frame the whole run\'s', async (t) => {
      const page = await open('?seed=1234');
      const whole = new Map(reference.trim().split('\n').map((line) => [line.split(' ').slice(0, 2).join(' '), line]));
      await page.click('#play');
      await page.evaluate(() => window.flamecube.logFrames());
      await stageIs(page, 'picture', 5);
      const at = () => page.evaluate(() => [window.flamecube.stage(), window.flamecube.frame(), window.flamecube.paused()]);
      // F1 pauses while the keys show; Escape closes them and the picture scene goes on.
      await page.keyboard.press('F1');
      await waitShown(page, '#help');
      assert.equal((await at())[2], true, 'the help pauses');
      await page.keyboard.press('Escape');
      await waitShown(page, '#help', false);
      const [, before] = await at();
      await stageIs(page, 'picture', before + 5);
      // 2: the object scene's start; three Right presses: 15 s on in it.
      await page.keyboard.press('2');
      await stageIs(page, 'object', 1);
      assert.ok((await at())[1] < 100, 'the object scene from its start');
      let sent = performance.now();
      for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowRight');
      await stageIs(page, 'object', 500);
      t.diagnostic(`three Right presses: frame ${(await at())[1]} after ${(performance.now() - sent).toFixed(0)} ms`);
      // Space pauses; . and , step a frame forward and back, paused.
      await page.keyboard.press(' ');
      await waitFor(page, () => window.flamecube.paused());
      const [, still] = await at();
      for (const [key, to] of [['.', 1], ['.', 2], [',', 1]]) {
        await page.keyboard.press(key);
        await waitFor(page, (f) => window.flamecube.report.shown.frame === f, still + to);
      }
      assert.equal((await at())[2], true, 'a step leaves the run paused');
      await page.keyboard.press(' ');
      // The seek bar in Tab's panel: a click at three quarters of it goes there, as no key of the demo's.
      await page.keyboard.press('Tab');
      await waitShown(page, '#bar');
      const bar = await page.$eval('#bar', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      sent = performance.now();
      await page.mouse.click(bar[0] + 0.75 * bar[2], bar[1] + bar[3] / 2);
      await stageIs(page, 'object', 1800);
      t.diagnostic(`the seek bar: ${(await at()).join(' ')} after ${(performance.now() - sent).toFixed(0)} ms`);
      assert.match(await textOf(page, '#status'), /song step \d+\n\[[-=.#]+\]\n\d+:\d\d\.\d \/ \d+:\d\d\.\d$/);
      // L loops: 3, the credits, Escape ends them, and the same run plays again from its start.
      await page.keyboard.press('l');
      await page.keyboard.press('3');
      await stageIs(page, 'wait');
      await hold(page, 'Escape');
      await waitFor(page, () => window.flamecube.report.loops === 1);
      await stageIs(page, 'picture', 3);
      const r = await report(page);
      assert.equal(r.seed, 1234);
      assert.equal(r.state, 'running');
      const lines = await page.evaluate(() => window.flamecube.frameLines);
      const graphics = lines.filter((line) => !line.startsWith('wait'));
      for (const line of graphics) assert.equal(line, whole.get(line.split(' ').slice(0, 2).join(' ')), 'a frame the page showed');
      const frames = (stage, from) => graphics.filter((l) => l.startsWith(`${stage} `) && Number(l.split(' ')[1]) >= from);
      assert.ok(frames('object', 1800).length > 0 && frames('object', 500).length > frames('object', 1800).length,
        'the frames after the seeks were logged');
      if (r.audio === 'worklet') assert.equal(r.underruns, 0);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // The track a move's music plays: the whole run's samples, from the Worker's chip, after the fade-in.
    test('a move\'s music: the track rendered ahead is the whole run\'s PCM at the place', async (t) => {
      if (name !== 'chromium') return;
      const page = await open('?seed=1234');
      await withTempDir(async (dir) => {
        const wav = join(dir, 'whole.wav');
        execFileSync(NATIVE, ['--headless', '--seed', '1234', '--wav', wav], { stdio: ['ignore', 'ignore', 'inherit'] });
        const pcm = readFileSync(wav).subarray(44);
        const [fade, frames] = [882, 22050];
        for (const at of [441000, 3000000]) {
          const played = await page.evaluate((a) => window.flamecube.track(a), { at, frames, fade });
          assert.equal(played.pcmSha256, sha256(pcm.subarray(4 * (at + fade), 4 * (at + fade + frames))), `from frame ${at}`);
          t.diagnostic(`the track reached ${((at + fade + frames) / 44100).toFixed(1)} s of the run in ${played.ms.toFixed(0)} ms`);
        }
      });
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('the page\'s own keys: Tab moves the focus before and after a run, never the keys while it plays', async () => {
      const page = await open('?scene=picture&mute');
      const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
      // Before the start: the page's controls in order, each with a ring to see it by.
      assert.equal(await focused(), 'play');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'project');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'fullscreen');
      const ring = await page.$eval('#fullscreen', (e) => getComputedStyle(e).outlineWidth);
      assert.ok(parseFloat(ring) >= 2, `a focus ring of ${ring}`);
      // Enter on the focused fullscreen button is the button's: fullscreen, not the start.
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.fullscreenElement?.id === 'stage');
      assert.equal((await report(page)).state, 'ready');
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.fullscreenElement === null);
      // Space on the page starts; while the demo plays, the keys that scroll, move the focus or
      // are the browser's never do so.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press(' ');
      await stageIs(page, 'picture', 1);
      await page.evaluate(() => {
        window.kept = [];
        window.addEventListener('keydown', (e) => window.kept.push([e.code, e.defaultPrevented]));
      });
      // Space pauses and the second one resumes, so that the Escape below reaches a running demo.
      for (const key of [' ', ' ', 'ArrowDown', 'ArrowUp', 'PageDown', 'Home', 'End', 'Tab']) await page.keyboard.press(key);
      const kept = await page.evaluate(() => window.kept);
      assert.deepEqual(kept.filter(([, prevented]) => !prevented), [], 'keys the browser acted on');
      assert.equal(await focused(), 'BODY');
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      assert.equal((await report(page)).state, 'running');
      await hold(page, 'Escape');
      await ended(page);
      // After the end the control to play again has the focus, and Tab goes on from it: to the
      // link to the run just seen.
      await waitFor(page, () => document.activeElement?.id === 'play');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'last-link');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('F11, the corner button and a double-click toggle fullscreen', async () => {
      const page = await open('?scene=picture&mute');
      const toggled = (expected) => waitFor(page, (e) => (document.fullscreenElement?.id ?? null) === e, expected);
      await page.keyboard.press('F11'); // before the start too
      await toggled('stage');
      await page.click('#play');
      await page.keyboard.press('F11');
      await toggled(null);
      await page.click('#fullscreen');
      await toggled('stage');
      // Fullscreen names the way to shorten the demo in this browser.
      await noticeSays(page, name === 'chromium' ? /Escape shortens the demo/ : /Backspace shortens the demo/);
      const box = await page.$eval('#screen', (e) => {
        const b = e.getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
      });
      await page.mouse.click(box.x, box.y, { count: 2 });
      await toggled(null);
      assert.equal((await report(page)).state, 'running');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });
}

describe('chromium only', { skip: !BROWSERS.includes('chromium') }, () => {
  let browser;
  let site;
  let base;
  before(async () => {
    site = await serveSite(SITE);
    base = site.base;
    browser = await launch('chromium');
  });
  after(async () => {
    await browser?.close();
    site?.close();
  });

  test('the address keys of older links still choose the run', async () => {
    const page = await openPage(browser, `${base}?seed=1234&scene=object&fps=35&core=woody&mute=yes`);
    await loaded(page);
    assert.equal((await report(page)).state, 'ready');
    await page.click('#play');
    await stageIs(page, 'object', 5);
    assert.equal((await report(page)).audio, 'clock');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a bad address gets one clear line instead of the start control', async () => {
    const long = 'x'.repeat(500);
    const cases = [
      // The command line's messages for the options these keys stand for.
      ['?seed=70000&scene=intro', [/bad value for seed: "70000" \(expected 0 to 65535\)/,
        /bad value for scene: "intro" \(expected all, picture, object or none\)/]],
      // Echoed values are cut short, and nothing in them can reorder or hide the rest of the line.
      [`?scene=${long}`, [new RegExp(`scene: "${'x'.repeat(60)}…" \\(expected`)]],
      ['?core=%E2%80%AEekun%E2%81%A6%0A', [/bad value for core: "ekun" \(expected nuked, woody, mame or ken\)$/]],
      ['?sede=1&seed=2&seed=3', [/^unknown address key "sede" \(known: fps, seed, scene, core, mute, crt, crt-mask\); seed is given more than once$/]],
      ['?a=1&b=2&c=3&d=4&e=5&f=6', [/unknown address key "d" .*; and 2 more$/]],
    ];
    for (const [query, expected] of cases) {
      const page = await openPage(browser, base + query);
      await loaded(page);
      assert.equal((await report(page)).state, 'error', query);
      const text = await textOf(page, '#error');
      for (const e of expected) assert.match(text, e, query);
      assert.ok(text.length < 400, `${query}: a line of ${text.length} characters`);
      assert.doesNotMatch(text, /[\u202a-\u202e\u2066-\u2069\n]/, query);
      assert.equal(await shown(page, '#play'), false);
      await page.close();
    }
  });

  test('the CRT look: drawn at the screen\'s pixels as the native player draws it; C cycles it, the page keeps it', async (t) => {
    // 1600 by 1200 screen pixels: 3 rows a line, where auto shows the look.
    const viewport = { width: 800, height: 600, deviceScaleFactor: 2 };
    const page = await openPage(browser, `${base}?seed=1234&scene=picture&mute`, { viewport });
    await loaded(page);
    await page.click('#play');
    await stageIs(page, 'picture', 10);
    await page.keyboard.press('p');
    await waitFor(page, () => window.flamecube.paused());
    // Two of the page's paints later the canvas holds the frame it was last given.
    const painted = () => animationFrames(page, 2).then(() => page.evaluate(() => window.flamecube.report.shown));
    const canvas = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.clientWidth, c.clientHeight, c.width, c.height];
    });
    const shownNow = await painted();
    assert.deepEqual({ ...shownNow, frame: 0 }, { stage: 'picture', frame: 0, width: 1600, height: 1200, shownHeight: 1200 });
    assert.deepEqual(await canvas(), [800, 600, 1600, 1200], 'one canvas pixel a screen pixel');
    await withTempDir(async (dir) => {
      // The same frame from the native player's capture with the look, 3 rows a line too.
      const f = shownNow.frame;
      execFileSync(NATIVE, ['--headless', '--seed', '1234', '--scene', 'picture', '--png-dir', dir, '--crt', 'on',
        '--scancode', `picture:${f + 1}:1`, '--scancode', `picture:${f + 2}:129`, '--scancode', 'wait:1:1'],
      { stdio: ['ignore', 'ignore', 'inherit'] });
      const png = readFileSync(join(dir, `picture-${String(f).padStart(4, '0')}.png`));
      // The canvas's own pixels against the PNG's: the largest difference of a component, the mean one.
      const d = await page.evaluate(async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const work = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        work.drawImage(bitmap, 0, 0);
        const want = work.getImageData(0, 0, bitmap.width, bitmap.height).data;
        const c = document.getElementById('screen');
        const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        if (got.length !== want.length) return { size: [c.width, c.height, bitmap.width, bitmap.height] };
        let most = 0;
        let sum = 0;
        for (let i = 0; i < got.length; i += 4) {
          for (let k = 0; k < 3; k += 1) {
            const e = Math.abs(got[i + k] - want[i + k]);
            most = Math.max(most, e);
            sum += e;
          }
        }
        return { most, mean: sum / ((got.length / 4) * 3) };
      }, png.toString('base64'));
      t.diagnostic(`picture frame ${f}: the page's look against the native one: at most ${d.most}, mean ${d.mean?.toFixed(4)}`);
      // The page's levels come from a table of light (the module has no vector unit for the square
      // roots): a level near a half rounds the other way now and then, by one.
      assert.ok(d.most <= 2 && d.mean < 0.15, `the page's look differs from the native one: ${JSON.stringify(d)}`);
    });

    // A larger box, 4 rows a line: the same 3 rows a line's picture, shown at 1600 rows (even paused).
    await page.setViewport({ width: 1200, height: 900, deviceScaleFactor: 2 });
    await waitFor(page, () => window.flamecube.report.shown.shownHeight === 1600);
    assert.deepEqual(await canvas(), [1200, 900, 2400, 1800]);
    const larger = await painted();
    assert.deepEqual([larger.width, larger.height], [1600, 1200]);
    await page.setViewport(viewport);

    // C: on, then off (the flat screen at whole multiples), with the window's notices.
    const status = (pattern) => waitFor(page, (p) => new RegExp(p).test(document.getElementById('status').textContent),
      pattern.source);
    await page.keyboard.press('c');
    await status(/CRT look on/);
    assert.equal((await painted()).shownHeight, 1200);
    await page.keyboard.press('c');
    await status(/CRT look off/);
    assert.equal((await painted()).shownHeight, 0);
    assert.deepEqual(await canvas(), [800, 600, 1600, 1200]);
    assert.equal(await page.evaluate(() => window.localStorage.getItem('flamecube.crt')), 'off');

    // The next visit keeps off; the address's choice goes before it.
    for (const [query, shownHeight] of [['', 0], ['&crt=on', 1200]]) {
      const again = await page.browserContext().newPage();
      await again.setViewport(viewport);
      await again.goto(`${base}?seed=1234&scene=picture&mute${query}`);
      await loaded(again);
      await again.click('#play');
      await waitFor(again, () => window.flamecube.report.shown?.stage === 'picture');
      assert.equal(await again.evaluate(() => window.flamecube.report.shown.shownHeight), shownHeight,
        query || 'remembered');
      await again.close();
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the share card: absolute og:url and og:image from the site\'s address, the icon, a picture of 1200 by 630', async () => {
    const page = await openPage(browser, base);
    await loaded(page);
    const meta = await page.evaluate(() => Object.fromEntries(
      [...document.querySelectorAll('meta[property^="og:"], meta[name^="twitter:"]')]
        .map((m) => [m.getAttribute('property') || m.name, m.content])));
    assert.equal(meta['og:title'], 'flamecube');
    assert.ok(meta['og:description'].length > 20);
    assert.match(meta['og:url'], /^https:\/\/[^/]+\/$/);
    assert.equal(meta['og:image'], `${meta['og:url']}share.png`);
    assert.equal(meta['twitter:card'], 'summary_large_image');
    assert.deepEqual([meta['og:image:width'], meta['og:image:height']], ['1200', '630']);
    // The pictures the tags name are served with the site.
    const picture = await page.evaluate(async () => {
      const sizes = {};
      for (const href of ['share.png', ...[...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
        .map((l) => l.getAttribute('href'))]) {
        const image = new Image();
        image.src = href;
        await image.decode();
        sizes[href] = [image.naturalWidth, image.naturalHeight];
      }
      return sizes;
    });
    assert.deepEqual(picture, { 'share.png': [1200, 630], 'icon-32.png': [32, 32], 'icon-192.png': [192, 192],
      'icon-180.png': [180, 180] });
    assert.equal(await page.$eval('#project', (a) => a.href), meta['og:url']);
    await page.close();
  });

  test('prefers-reduced-motion: a word about moving and flickering light before the start', async () => {
    const page = await openPage(browser, `${base}?scene=none&mute`);
    await loaded(page);
    assert.equal(await shown(page, '#motion'), false);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.reload();
    await loaded(page);
    assert.match(await textOf(page, '#motion'), /fast movement and flickering light/);
    assert.ok(await shown(page, '#motion'));
    await page.close();
  });

  test('the screen stays awake while the demo plays', async () => {
    const page = await openPage(browser, `${base}?scene=object&mute`);
    await loaded(page);
    await page.click('#play');
    await stageIs(page, 'object', 5);
    await waitFor(page, () => window.flamecube.report.wakeLock === 'held');
    await hold(page, 'Escape');
    await stageIs(page, 'wait');
    await hold(page, 'Escape');
    await ended(page);
    await waitFor(page, () => window.flamecube.report.wakeLock === 'off');
    await page.close();
  });
});
