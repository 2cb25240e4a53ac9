// paced: the object scene played in headless chromium for PACED_SECONDS (default 32): the frame
// interval's median within 1 % of 1 / 35 s, and the audio worklet's queue never running dry.
// Kept out of ./test.sh for its length: tests/web/run.sh --paced runs it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { launch, openPage } from './browsers.mjs';
import { SITE, loaded, serveSite, stageIs } from './support.mjs';

const SECONDS = Number(process.env.PACED_SECONDS || 32);
const PERIOD_MS = 1000 / 35;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) * p)];

test(`${SECONDS} s of the object scene at 35 fps with its music`, async (t) => {
  const site = await serveSite(SITE);
  const browser = await launch('chromium');
  try {
    const page = await openPage(browser, `${site.base}?scene=object&seed=1234`);
    await loaded(page);
    await page.click('#play');
    await stageIs(page, 'object');
    // A fixed span is right here: the pacing is measured over that much of the scene.
    await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
    const r = await page.evaluate(() => ({
      presents: window.flamecube.report.presents,
      underruns: window.flamecube.underruns(),
      state: window.flamecube.report.state,
      audio: window.flamecube.report.audio,
      rate: window.flamecube.report.rate,
    }));
    assert.equal(r.state, 'running', 'the scene is still playing');
    assert.equal(r.audio, 'worklet');
    const intervals = r.presents.slice(1).map((at, i) => at - r.presents[i]);
    const span = (r.presents[r.presents.length - 1] - r.presents[0]) / 1000;
    const m = median(intervals);
    t.diagnostic(`${r.presents.length} frames in ${span.toFixed(2)} s (${((r.presents.length - 1) / span).toFixed(3)} fps) ` +
      `at ${r.rate} Hz; interval median ${m.toFixed(3)} ms (1/35 s = ${PERIOD_MS.toFixed(3)} ms), ` +
      `5 % ${percentile(intervals, 0.05).toFixed(2)} ms, 95 % ${percentile(intervals, 0.95).toFixed(2)} ms, ` +
      `longest ${Math.max(...intervals).toFixed(2)} ms; audio underruns ${r.underruns}`);
    assert.ok(Math.abs(m - PERIOD_MS) <= PERIOD_MS * 0.01, `median interval ${m} ms`);
    assert.equal(r.underruns, 0, 'the audio queue ran dry');
  } finally {
    await browser.close();
    site.close();
  }
});
