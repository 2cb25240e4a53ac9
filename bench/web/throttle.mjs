// throttle: the page on a slower processor: the object scene played in headless chromium under the
// DevTools protocol's CPU throttling at 1x, 4x and 6x, with its music. For each rate: the music's
// underruns (quanta the worklet played on without the page's writes), late writes, the lead the
// page ran the song at, and the frame rate the picture kept.
//   node bench/web/throttle.mjs [--seconds 25] [--rates 1,4,6] [--whole]
//     --whole: the whole run (all scenes) at each rate instead, to its end.
import { launch, openPage, throttle, waitFor } from '../../tests/web/browsers.mjs';
import { SITE, loaded, serveSite } from '../../tests/web/support.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const SECONDS = Number(option('--seconds', 25));
const RATES = option('--rates', '1,4,6').split(',').map(Number);
const WHOLE = args.includes('--whole');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

async function play(browser, base, rate) {
  const page = await openPage(browser, `${base}?seed=1234${WHOLE ? '' : '&scene=object'}`);
  await loaded(page);
  await throttle(page, rate);
  await page.click('#play');
  await waitFor(page, () => window.flamecube.stage() !== '', null, { timeout: 60000 });
  const started = await page.evaluate(() => performance.now());
  if (WHOLE) {
    await waitFor(page, () => window.flamecube.report.state === 'ended', null, { timeout: 600000 });
  } else {
    // A measurement over a span of the scene: the wait is the span itself.
    await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  }
  const r = await page.evaluate((from) => {
    const f = window.flamecube;
    const presents = f.report.presents.filter((t) => t >= from);
    return { music: f.music(), presents, now: performance.now(), audio: f.report.audio, state: f.report.state,
      runEndedAt: f.report.runEndedAt, endedAt: f.report.endedAt, lateness: f.report.lateness };
  }, started);
  await throttle(page, 1);
  await page.close();
  const span = (WHOLE ? r.runEndedAt : r.now) - started;
  const intervals = r.presents.slice(1).map((t, i) => t - r.presents[i]);
  return {
    rate,
    audio: r.audio,
    seconds: span / 1000,
    frames: r.presents.length,
    fps: (r.presents.length / span) * 1000,
    medianInterval: median(intervals),
    longestInterval: Math.max(0, ...intervals),
    ...r.music,
  };
}

const site = await serveSite(SITE);
const browser = await launch('chromium');
try {
  const { base } = site;
  console.log(`${WHOLE ? 'the whole run' : `${SECONDS} s of the object scene`}, seed 1234, in headless chromium`);
  console.log('throttle  underruns  missing frames  late writes  lead (s)  frames   fps   interval median / longest (ms)');
  for (const rate of RATES) {
    const m = await play(browser, base, rate);
    if (m.audio !== 'worklet') throw new Error(`no audio worklet at ${rate}x (${m.audio})`);
    console.log(`${`${rate}x`.padStart(8)}  ${String(m.underruns).padStart(9)}  ${String(m.missing).padStart(14)}  ` +
      `${String(m.late).padStart(11)}  ${m.lead.toFixed(2).padStart(8)}  ${String(m.frames).padStart(6)}  ` +
      `${m.fps.toFixed(1).padStart(5)}   ${m.medianInterval.toFixed(1)} / ${m.longestInterval.toFixed(1)}`);
  }
} finally {
  await browser.close();
  site.close();
}
