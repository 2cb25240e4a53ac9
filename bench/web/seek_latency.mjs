// seek_latency: the page's moves in headless chromium, each by its key: how long from the key to the
// place's first frame on the canvas, and to its music (the worklet playing the track from there),
// at ten places; medians and the worst. The track is rendered whole first, as after the first
// seconds of a run.
//   node bench/web/seek_latency.mjs        (after tests/web/run.sh --prepare)
import { launch, openPage, waitFor } from '../../tests/web/browsers.mjs';
import { SITE, loaded, serveSite, stageIs } from '../../tests/web/support.mjs';

// Each move by its keys, from where the one before left the run.
const MOVES = [['2'], ['ArrowRight'], ['ArrowRight', 'ArrowRight'], ['3'], ['Home'], ['ArrowRight'], ['2'],
  ['ArrowLeft'], ['End', '3'], ['1']];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const site = await serveSite(SITE);
const browser = await launch('chromium');
try {
  const page = await openPage(browser, `${site.base}?seed=1234`);
  await loaded(page);
  await page.click('#play');
  await stageIs(page, 'picture', 5);
  await page.evaluate(() => {
    window.keyAt = 0;
    window.addEventListener('keydown', () => { window.keyAt = performance.now(); }, { capture: true });
  });
  await waitFor(page, () => window.flamecube.music().tracked > 4000000, null, { timeout: 60000 });
  const picture = [];
  const sound = [];
  for (const keys of MOVES) {
    const before = await page.evaluate(() => window.flamecube.report.arrivals.length);
    for (const key of keys) await page.keyboard.press(key);
    // The place's first frame shown, and the worklet's music past the place's first quantum.
    const [p, s] = await page.evaluate(async (n) => {
      const r = window.flamecube.report;
      const key = window.keyAt;
      // Waits for a state, looking every millisecond, and says when it came.
      const wait = (test) => new Promise((resolve) => {
        const look = () => (test() ? resolve(performance.now()) : setTimeout(look, 1));
        look();
      });
      await wait(() => r.arrivals.length > n);
      const arrival = r.arrivals[r.arrivals.length - 1];
      await wait(() => arrival.shownAt);
      const { shownAt } = arrival;
      const heard = await wait(() => window.flamecube.music().played >= arrival.frame + 128);
      return [shownAt - key, heard - key];
    }, before);
    picture.push(p);
    sound.push(s);
    console.log(`${keys.join('+')}: picture ${p.toFixed(0)} ms, sound ${s.toFixed(0)} ms`);
  }
  const say = (name, v) => console.log(`${name}: median ${median(v).toFixed(0)} ms, worst ${Math.max(...v).toFixed(0)} ms`);
  say('picture after the key', picture);
  say('sound after the key', sound);
} finally {
  await browser.close();
  site.close();
}
