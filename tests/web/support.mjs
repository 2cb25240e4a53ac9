// support: what the web tests share: the builds, the native reference runs, the module, the page's states.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { serve } from '../../scripts/serve.mjs';
import { MODULE_FILES } from '../../src/app/web/site/flavour.js';
import { waitFor } from './browsers.mjs';

export const ROOT = resolve(fileURLToPath(import.meta.url), '../../..');
export const NATIVE = process.env.FLAMECUBE_NATIVE || join(ROOT, 'build/flamecube');
// The site as it ships, and the tests' own: the same page with the test module and its test entry.
export const SITE = process.env.FLAMECUBE_SITE || join(ROOT, 'build-web/site');
export const TEST_SITE = process.env.FLAMECUBE_TEST_SITE || join(ROOT, 'build-web/test-site');
// The page as one file to send.
export const SINGLE_PAGE = process.env.FLAMECUBE_SINGLE_PAGE || join(ROOT, 'build-web/flamecube.html');
export const FRAME_LOG_REFERENCE = join(ROOT, 'tests/data/run_seed1234.framelog');
// The run every exactness check makes: seed 1234, Escape at the final wait's first tick.
export const REFERENCE_RUN = { scene: 'all', seed: 1234, fps: 35, escapeTick: 1 };
// REFERENCE_RUN with `core` as the command line's options.
export function referenceArgs(core) {
  const r = REFERENCE_RUN;
  return `--scene ${r.scene} --seed ${r.seed} --fps ${r.fps} --scancode wait:${r.escapeTick}:1 --opl-core ${core}`;
}
const WAV_HEADER_BYTES = 44;

// A folder of its own for the duration of `body`.
export async function withTempDir(body) {
  const dir = mkdtempSync(join(tmpdir(), 'flamecube-web-'));
  try {
    return await body(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The native player's headless run of REFERENCE_RUN with `core`: its frame log, register log and PCM.
export function nativeRun(core, dir) {
  const out = (name) => join(dir, `${core}.${name}`);
  execFileSync(NATIVE, ['--headless', '--seed', String(REFERENCE_RUN.seed), '--fps', String(REFERENCE_RUN.fps),
    '--scancode', `wait:${REFERENCE_RUN.escapeTick}:1`, '--opl-core', core,
    '--frame-log', out('framelog'), '--opl-log', out('opllog'), '--wav', out('wav')], { stdio: ['ignore', 'ignore', 'inherit'] });
  return {
    frameLog: readFileSync(out('framelog'), 'utf8'),
    oplLog: readFileSync(out('opllog'), 'utf8'),
    pcm: readFileSync(out('wav')).subarray(WAV_HEADER_BYTES),
  };
}

// The module's two flavours, by the file each is in beside the page (the page's own list, which
// src/app/web/site/flavour.js picks from): compiled with WebAssembly SIMD, and plain.
export { MODULE_FILES };
export const FLAVOURS = Object.keys(MODULE_FILES);

// The benchmarks' module in `flavour` (its entries in bench/web/bench_web.cpp), from the plain web
// build or its SIMD flavour's (build-web/simd).
export async function loadBench(flavour) {
  const require = createRequire(import.meta.url);
  const dir = join(ROOT, flavour === 'simd' ? 'build-web/simd/bench' : 'build-web/bench');
  return require(join(dir, 'flamecube_bench.js'))({ wasmBinary: readFileSync(join(dir, 'flamecube_bench.wasm')) });
}

// The test module under node, in `flavour`; both share one glue.
export async function loadModule(flavour = 'plain') {
  const require = createRequire(import.meta.url);
  const createFlamecube = require(join(TEST_SITE, 'flamecube.js'));
  return createFlamecube({ wasmBinary: readFileSync(join(TEST_SITE, MODULE_FILES[flavour])) });
}

// The module's headless run of REFERENCE_RUN with `core`, as nativeRun gives it.
export function moduleRun(module, core) {
  const args = module.allocateUTF8(referenceArgs(core));
  try {
    const status = module._fc_headless(args, 1);
    if (status !== 0) throw new Error(`the module's headless run ended with status ${status}`);
  } finally {
    module._free(args);
  }
  const frames = module._fc_headless_pcm_frames();
  const writes = module._fc_headless_write_count();
  return {
    frameLog: module.UTF8ToString(module._fc_headless_frame_log()),
    oplLog: module.UTF8ToString(module._fc_headless_opl_log()),
    pcm: Buffer.from(module.HEAPU8.buffer, module._fc_headless_pcm(), frames * 4),
    // The writes as the page hands them to its worklet, and where the song stopped.
    writes: new Float64Array(module.HEAPF64.buffer, module._fc_headless_writes(), 3 * writes).slice(),
    end: module._fc_headless_end(),
  };
}

// The site's audio worklet under node, as the browser runs it: the processor gets `writes` (frame,
// register, value each) up to `end`, where the song stops, then renders quanta of 128 frames until
// its release tail is over. Returns the music's 16-bit stereo PCM, and the worklet's last report.
export async function workletRun({ core, writes, end, waveforms = 1, rate = 44100, site = TEST_SITE }) {
  const QUANTUM = 128;
  let Processor = null;
  const posted = [];
  const scope = vm.createContext({
    sampleRate: rate,
    WebAssembly,
    console,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = { postMessage: (m) => posted.push(m), onmessage: null };
      }
    },
    registerProcessor: (name, processor) => {
      Processor = processor;
    },
  });
  vm.runInContext(readFileSync(join(site, 'audio-worklet.js'), 'utf8'), scope);
  const processor = new Processor({ processorOptions: { core, waveforms } });
  for (let i = 0; !posted.some((m) => m.ready || m.error); i += 1) {
    if (i > 1000) throw new Error('the worklet\'s chip never became ready');
    await new Promise((done) => setTimeout(done, 5));
  }
  const failure = posted.find((m) => m.error);
  if (failure) throw new Error(failure.error);
  const send = (data) => processor.port.onmessage({ data });
  send({ writes, known: end });
  send({ end });
  send({ start: true });
  const chunks = [];
  let last = null;
  while (!last?.finished) {
    const left = new Float32Array(QUANTUM);
    const right = new Float32Array(QUANTUM);
    processor.process([], [[left, right]]);
    const block = Buffer.alloc(QUANTUM * 4);
    for (let i = 0; i < QUANTUM; i += 1) {
      block.writeInt16LE(Math.round(left[i] * 32768), 4 * i);
      block.writeInt16LE(Math.round(right[i] * 32768), 4 * i + 2);
    }
    chunks.push(block);
    for (const m of posted.splice(0)) if (m.played !== undefined) last = m;
  }
  return { pcm: Buffer.concat(chunks).subarray(0, last.captured * 4), report: last };
}

// ---- the page in a browser (browsers.mjs opens it): its states, as the tests wait for them

// The page's report (window.flamecube.report).
export const report = (page) => page.evaluate(() => window.flamecube.report);

// Waits until the page has loaded its module (ready) or refused its address (error).
export const loaded = (page) => waitFor(page, () => ['ready', 'error'].includes(window.flamecube?.report.state));

// Waits until the run is at `stage` ("picture", "object", "wait"), at frame `frame` of it or later;
// fails at once when the run has gone past it.
export async function stageIs(page, stage, frame = 0, timeout = 120000) {
  const where = await (await waitFor(page, ([s, f]) => {
    const order = ['', 'picture', 'object', 'wait'];
    const { state } = window.flamecube.report;
    if (['loading', 'ready', 'starting'].includes(state)) return false; // the stage is the last run's
    const now = window.flamecube.stage();
    const over = state !== 'running';
    if ((now === s && window.flamecube.frame() >= f) || over || order.indexOf(now) > order.indexOf(s)) {
      return { stage: now, frame: window.flamecube.frame(), state: window.flamecube.report.state };
    }
    return false;
  }, [stage, frame], { timeout })).jsonValue();
  if (where.stage !== stage || where.frame < frame) {
    throw new Error(`the run went past ${stage} frame ${frame}: at ${where.stage || 'its start'} frame ${where.frame}, ${where.state}`);
  }
}

// Waits until the run has ended, its music's tail too.
export const ended = (page) => waitFor(page, () => window.flamecube.report.state === 'ended');

// The text of the element `selector`, and whether it is shown.
export const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent);
export const shown = (page, selector) =>
  page.$eval(selector, (e) => !e.closest('[hidden]') && e.getClientRects().length > 0);
export const waitShown = (page, selector, visible = true) =>
  waitFor(page, ([s, v]) => {
    const e = document.querySelector(s);
    return Boolean(e && !e.closest('[hidden]') && e.getClientRects().length > 0) === v;
  }, [selector, visible]);

// Until the demo has looked at the keyboard twice more (two frames, or two polls of the final
// wait), or the run is over: how long a key must be down for the demo to see it.
export const twoPolls = async (page) => {
  const seen = await page.evaluate(() => window.flamecube.report.presents.length + window.flamecube.report.polls);
  await waitFor(page, (n) => window.flamecube.report.state !== 'running' ||
    window.flamecube.report.presents.length + window.flamecube.report.polls >= n + 2, seen);
};

// `key` held down until the demo has seen it (`press`: the browser's keyboard, or real keys).
export async function hold(page, key, keyboard = page.keyboard) {
  await keyboard.down(key);
  await twoPolls(page);
  await keyboard.up(key);
}

// A span in which nothing is to happen: `count` of the page's animation frames. Proving that the
// run stands still needs time to pass; the page's own frames measure it.
export const animationFrames = (page, count) =>
  page.evaluate((n) => new Promise((resolve) => {
    let left = n;
    const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);

// The site in `dir` served on 127.0.0.1 until close().
export async function serveSite(dir) {
  const server = await serve(dir);
  return { base: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The first byte at which two buffers differ, -1 when they are equal.
export function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i += 1) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}
