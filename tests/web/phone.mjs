// phone: the site on phones, emulated in headless chromium (the screen, pixel ratio, touch and user
// agent of an iPhone 12 Pro and a Pixel 5), played with taps: the words for touch, a tap on the
// picture as Escape, taps on the page's controls never reaching the demo, no fullscreen button
// where element fullscreen is missing (an iPhone's Safari), the credits' hint.
//   FLAMECUBE_WEB_SCREENSHOTS=DIR  also saves the iPhone's page as DIR/web-phone-start.png and
//                                  DIR/web-phone-object.png (portrait, at a pixel ratio of 1).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { KnownDevices } from 'puppeteer-core';

import { BROWSERS, launch, openPage, waitFor } from './browsers.mjs';
import { TEST_SITE, ended, loaded, report, serveSite, shown, stageIs, textOf } from './support.mjs';

const SHOTS = process.env.FLAMECUBE_WEB_SCREENSHOTS || '';

let browser;
let site;

before(async () => {
  site = await serveSite(TEST_SITE);
  browser = await launch('chromium');
});

after(async () => {
  await browser?.close();
  site?.close();
});

// An iPhone's Safari offers no element fullscreen (only a video's).
function safariWithoutFullscreen() {
  delete Element.prototype.requestFullscreen;
  delete Element.prototype.webkitRequestFullscreen;
  Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
}

async function tapPicture(page) {
  const box = await page.$eval('#screen', (e) => {
    const b = e.getBoundingClientRect();
    // Low in the picture, clear of the info panel in its top-left corner (its seek bar is a control).
    return { x: b.x + b.width / 2, y: b.y + b.height * 0.9 };
  });
  await page.touchscreen.tap(box.x, box.y);
}

const fullscreenNow = (page) => page.evaluate(() => document.fullscreenElement !== null);

test('iPhone 12 Pro: tap to start, a tap shortens, no fullscreen button, tap to play again', { skip: !BROWSERS.includes('chromium') }, async () => {
  const device = KnownDevices['iPhone 12 Pro'];
  const page = await openPage(browser, `${site.base}?seed=1234&scene=object&mute`, {
    device: SHOTS ? { ...device, viewport: { ...device.viewport, deviceScaleFactor: 1 } } : device,
    before: safariWithoutFullscreen,
  });
  await loaded(page);
  assert.equal(await textOf(page, '#play'), 'Tap to start');
  assert.match(await textOf(page, '#hint'), /A tap on the picture shortens each part/);
  assert.equal(await shown(page, '#fullscreen'), false);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'web-phone-start.png') });
  await page.tap('#play');
  const frame = SHOTS ? 1380 : 20;
  await stageIs(page, 'object', frame);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'web-phone-object.png') });
  // The picture fills the width in portrait, at 4:3.
  const [w, h] = await page.$eval('#screen', (e) => [e.clientWidth, e.clientHeight]);
  assert.deepEqual([w, h], [390, 292]);
  await tapPicture(page);
  await stageIs(page, 'wait');
  const shownFrames = (await report(page)).presents.length;
  assert.equal(shownFrames % 180, 0, `the tap ended the scene with its pass (${shownFrames} frames)`);
  await waitFor(page, () => /^A tap or Escape ends the credits$/.test(document.getElementById('notice').textContent));
  await tapPicture(page);
  await ended(page);
  assert.equal(await textOf(page, '#play'), 'Tap to play again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Pixel 5: a tap on the fullscreen button or the run\'s link is no Escape; two quick taps are no double-click; a tap on the seek bar seeks', { skip: !BROWSERS.includes('chromium') }, async () => {
  const page = await openPage(browser, `${site.base}?seed=1234&mute`, { device: 'Pixel 5' });
  await loaded(page);
  assert.ok(await shown(page, '#fullscreen'));
  await page.tap('#play');
  await stageIs(page, 'picture', 20);
  // The picture scene listens for Escape in its first 100 frames: it must still be there after them.
  await page.tap('#fullscreen');
  await waitFor(page, () => document.fullscreenElement?.id === 'stage');
  await waitFor(page, () => /Escape shortens the demo/.test(document.getElementById('notice').textContent));
  // The info panel's copy button (Tab on the phone's keyboard shows it), on the glass.
  await page.keyboard.press('Tab');
  await waitFor(page, () => !document.getElementById('run').hidden);
  await page.tap('#copy');
  await stageIs(page, 'picture', 101);
  const r = await report(page);
  assert.deepEqual(r.stages.map((s) => s.stage), ['picture'], 'a tap on a control reached the demo');
  // Two quick taps on the picture: two Escapes for the demo, not a double-click's fullscreen toggle.
  await tapPicture(page);
  await tapPicture(page);
  await stageIs(page, 'picture', 110);
  assert.equal(await fullscreenNow(page), true);
  // A tap on the panel's seek bar goes there: 60 % of the run is late in the object scene.
  const bar = await page.$eval('#bar', (e) => { const b = e.getBoundingClientRect(); return [b.x + 0.6 * b.width, b.y + b.height / 2]; });
  await page.touchscreen.tap(...bar);
  await stageIs(page, 'object', 1500);
  assert.equal((await report(page)).arrivals.length, 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});
