// desktop: the site in browsers with windows, as on a desktop: an X server of the test's own with a
// window manager, a sound server whose null sink records what is played, and real key presses
// through the X server (xdotool), which the browser handles before the page does.
//   - the music is heard: the recording of a played run of the page as one file, opened from
//     file://, is above a floor, in each browser;
//   - in chromium's fullscreen the keyboard lock keeps Escape for the demo, and holding it leaves;
//   - in firefox's, Escape leaves fullscreen and Backspace, which the page names, shortens;
//   - the moves by real keys (F1 and Escape, Space, Right, Home): none scrolls or leaves the page,
//     and every frame shown is the whole run's.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { BROWSERS, fileUrl, launch, openPage, rms, startDisplay, startSound, until, waitFor } from './browsers.mjs';
import { FRAME_LOG_REFERENCE, SINGLE_PAGE, TEST_SITE, hold, loaded, report, serveSite, stageIs } from './support.mjs';

// The music's level is about -16 LUFS; silence, or a sink that heard nothing, is far below this.
const RMS_FLOOR = 0.02;
// The picture scene listens for Escape in its first 100 frames: at 10 fps that is 10 s.
const SLOW_PICTURE = '?seed=1234&scene=picture&fps=10&mute';

let display;
let sound;
let site;

before(async () => {
  site = await serveSite(TEST_SITE);
  display = await startDisplay();
  sound = await startSound();
});

after(async () => {
  await sound?.close();
  await display?.close();
  site?.close();
});

const fullscreen = (page, on) => waitFor(page, (v) => (document.fullscreenElement !== null) === v, on);
const noticeSays = (page, pattern) =>
  waitFor(page, (p) => new RegExp(p).test(document.getElementById('notice').textContent), pattern.source);

for (const name of BROWSERS) {
  describe(`${name} in a window`, () => {
    let browser;
    before(async () => {
      browser = await launch(name, { display, sound });
    });
    after(async () => {
      await browser?.close();
    });

    test('the music of the page as one file, from file://, is played: the sound server hears it', async (t) => {
      const page = await openPage(browser, `${fileUrl(SINGLE_PAGE)}?seed=1234&scene=object`, { viewport: null });
      await loaded(page);
      await page.click('#play');
      await stageIs(page, 'object', 10);
      // Two seconds of the object scene's music at least, and a second of it recorded.
      const samples = await sound.record(async (recorded) => {
        await stageIs(page, 'object', 80);
        await until(() => (recorded() > sound.rate ? true : undefined), { what: 'a second of sound', timeout: 20000 });
      });
      const r = await report(page);
      assert.equal(r.audio, 'worklet', r.message);
      const level = rms(samples);
      t.diagnostic(`${samples.length / 2} frames recorded at ${sound.rate} Hz, RMS ${level.toFixed(3)}; click to first frame ${(r.firstFrameAt - r.clickAt).toFixed(0)} ms; ` +
        `underruns ${await page.evaluate(() => window.flamecube.underruns())}`);
      assert.ok(samples.length / 2 > sound.rate, `${samples.length / 2} frames recorded`);
      assert.ok(level > RMS_FLOOR, `RMS ${level} of full scale`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('the moves by real keys: F1 then Escape, Space, Right, Home; the page stays, each frame the whole run\'s', async () => {
      const page = await openPage(browser, `${site.base}?seed=1234`, { viewport: null });
      await loaded(page);
      await page.click('#play');
      await page.evaluate(() => window.flamecube.logFrames());
      await stageIs(page, 'picture', 2);
      const at = () => page.evaluate(() => [window.flamecube.stage(), window.flamecube.frame(), window.flamecube.paused()]);
      // The help pauses; Escape closes it, and the picture scene goes on (it was no Escape of the demo's).
      await display.keyboard.press('F1');
      await waitFor(page, () => !document.getElementById('help').hidden && window.flamecube.paused());
      await display.keyboard.press('Escape');
      await waitFor(page, () => document.getElementById('help').hidden && !window.flamecube.paused());
      const [, frame] = await at();
      await stageIs(page, 'picture', frame + 5);
      await display.keyboard.press(' ');
      await waitFor(page, () => window.flamecube.paused());
      await display.keyboard.press(' ');
      for (let i = 0; i < 3; i += 1) await display.keyboard.press('ArrowRight');
      await stageIs(page, 'object', 200);
      const moved = await page.evaluate(() => window.flamecube.report.arrivals.length);
      await display.keyboard.press('Home');
      await waitFor(page, (n) => window.flamecube.report.arrivals.length > n && window.flamecube.stage() === 'picture', moved);
      await stageIs(page, 'picture', 3);
      assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY, document.activeElement.tagName]),
        [0, 0, 'BODY']);
      const whole = new Set(readFileSync(FRAME_LOG_REFERENCE, 'utf8').trim().split('\n'));
      const lines = await page.evaluate(() => window.flamecube.frameLines);
      assert.ok(lines.some((l) => l.startsWith('object ')), 'the object scene was shown');
      for (const line of lines) assert.ok(whole.has(line), `a frame the page showed: ${line}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('fullscreen and a real Escape', async () => {
      const page = await openPage(browser, site.base + SLOW_PICTURE, { viewport: null });
      await loaded(page);
      await page.click('#play');
      await stageIs(page, 'picture', 2);
      await page.click('#fullscreen');
      await fullscreen(page, true);
      if (name === 'chromium') {
        // The keyboard lock: Escape is the demo's, and the picture scene ends.
        await noticeSays(page, /Escape shortens the demo; hold Escape to leave fullscreen/);
        await hold(page, 'Escape', display.keyboard);
        await stageIs(page, 'wait');
        assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'stage');
        // Held, it leaves fullscreen: the browser's own rule.
        await display.keyboard.down('Escape');
        await fullscreen(page, false);
        await display.keyboard.up('Escape');
      } else {
        // No keyboard lock: Escape leaves fullscreen, and the page names the key that shortens.
        await noticeSays(page, /Escape leaves fullscreen; Backspace shortens the demo/);
        await display.keyboard.press('Escape');
        await fullscreen(page, false);
        await page.click('#fullscreen');
        await fullscreen(page, true);
        await hold(page, 'Backspace', display.keyboard);
        await stageIs(page, 'wait');
        assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'stage');
      }
      // Shortened: the scene would have shown 314 frames.
      const shown = (await report(page)).presents.length;
      assert.ok(shown < 100, `the picture scene showed ${shown} frames`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });
}
