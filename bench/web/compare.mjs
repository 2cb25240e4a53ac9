// compare: the web build against the native one in one run: object-scene frames (the native
// BM_object_frame against the same frames in wasm under node), the CRT look's whole frame
// (BM_CrtFrame's), the whole headless run, the page's size, and the time from the click to the
// first frame in headless chromium. Medians.
//   node bench/web/compare.mjs        (after ./test.sh or tests/web/run.sh built both)
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, openPage, waitFor } from '../../tests/web/browsers.mjs';
import { NATIVE, ROOT, SITE, loadModule, loaded, referenceArgs, serveSite, withTempDir } from '../../tests/web/support.mjs';

const FRAMES = [300, 900, 1200, 2000, 2300];
const REPEATS = 7;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => v.toFixed(v < 1 ? 4 : 1);

// The native benchmarks matching `filter`: each median in ms, by the run's name.
function nativeMedians(filter) {
  const run = spawnSync(join(ROOT, 'build/bench/flamecube_bench'), [`--benchmark_filter=${filter}`,
    `--benchmark_repetitions=${REPEATS}`, '--benchmark_report_aggregates_only=true', '--benchmark_format=json'],
  { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`flamecube_bench failed: ${run.stderr}`);
  const result = {};
  for (const b of JSON.parse(run.stdout).benchmarks) {
    const unit = { ns: 1e6, us: 1e3, ms: 1 }[b.time_unit];
    if (b.aggregate_name === 'median') result[b.run_name] = b.real_time / unit;
  }
  return result;
}

function nativeFrames() {
  const result = {};
  for (const [name, t] of Object.entries(nativeMedians('^BM_object_frame/'))) result[Number(name.split('/')[1])] = t;
  return result;
}

async function wasmFrames() {
  const require = createRequire(import.meta.url);
  const dir = join(ROOT, 'build-web/bench');
  const create = require(join(dir, 'flamecube_bench.js'));
  const bench = await create({ wasmBinary: readFileSync(join(dir, 'flamecube_bench.wasm')) });
  const result = {};
  for (const f of FRAMES) {
    bench._fc_bench_object_frame(f, 50); // warm-up: the engine's optimising tier
    result[f] = median(Array.from({ length: REPEATS }, () => bench._fc_bench_object_frame(f, 200)));
  }
  return result;
}

// The look's whole 320 by 200 frame at 2 and 3 rows a line (1067 by 800, 1600 by 1200), wasm as the
// page draws it (RGBA, no SIMD).
async function lookFrames() {
  const native = nativeMedians('^BM_CrtFrame/rows:[23]/frame:320/mask:0/kernel:0$');
  const require = createRequire(import.meta.url);
  const dir = join(ROOT, 'build-web/bench');
  const bench = await require(join(dir, 'flamecube_bench.js'))({ wasmBinary: readFileSync(join(dir, 'flamecube_bench.wasm')) });
  return [2, 3].map((rows) => {
    bench._fc_bench_crt_frame(rows, 320, 10); // warm-up
    const wasm = median(Array.from({ length: REPEATS }, () => bench._fc_bench_crt_frame(rows, 320, 20)));
    return [rows, native[`BM_CrtFrame/rows:${rows}/frame:320/mask:0/kernel:0`], wasm];
  });
}

function nativeRun(args) {
  return median(Array.from({ length: REPEATS }, () => {
    const start = process.hrtime.bigint();
    const run = spawnSync(NATIVE, ['--headless', '--seed', '1234', '--scancode', 'wait:1:1', ...args], { stdio: 'ignore' });
    if (run.status !== 0) throw new Error(`${NATIVE} failed`);
    return Number(process.hrtime.bigint() - start) / 1e6;
  }));
}

function wasmRun(module, audio) {
  const args = module.allocateUTF8(referenceArgs('nuked'));
  const times = Array.from({ length: REPEATS }, () => {
    const start = performance.now();
    if (module._fc_headless(args, audio ? 1 : 0) !== 0) throw new Error('headless run failed');
    return performance.now() - start;
  });
  module._free(args);
  return median(times);
}

function siteSize() {
  let raw = 0;
  let gzip = 0;
  const files = [];
  for (const name of readdirSync(SITE).sort()) {
    const bytes = readFileSync(join(SITE, name));
    const z = gzipSync(bytes, { level: 9 }).length;
    raw += statSync(join(SITE, name)).size;
    gzip += z;
    files.push(`${name} ${(bytes.length / 1024).toFixed(1)} KB (${(z / 1024).toFixed(1)} KB gzipped)`);
  }
  return { raw, gzip, files };
}

async function clickToFirstFrame() {
  const site = await serveSite(SITE);
  const browser = await launch('chromium');
  try {
    const times = [];
    for (let i = 0; i < 5; i += 1) {
      const page = await openPage(browser, `${site.base}?seed=1234`);
      await loaded(page);
      await page.click('#play');
      await waitFor(page, () => window.flamecube.report.firstFrameAt > 0);
      times.push(await page.evaluate(() => window.flamecube.report.firstFrameAt - window.flamecube.report.clickAt));
      await page.close();
    }
    return median(times);
  } finally {
    await browser.close();
    site.close();
  }
}

const native = nativeFrames();
const wasm = await wasmFrames();
console.log('object-scene frame (ms, median)    native     wasm   wasm/native');
for (const f of FRAMES) {
  console.log(`  frame ${String(f).padEnd(28)} ${ms(native[f]).padStart(7)}  ${ms(wasm[f]).padStart(7)}   ${(wasm[f] / native[f]).toFixed(2)}`);
}
// The figure: the median over the frames of their ratios.
console.log(`  median ratio per object frame: ${median(FRAMES.map((f) => wasm[f] / native[f])).toFixed(2)}`);
console.log('the CRT look, a whole frame (ms, median)');
for (const [rows, n, w] of await lookFrames()) {
  console.log(`  ${`${rows} rows a line`.padEnd(34)} ${ms(n).padStart(7)}  ${ms(w).padStart(7)}   ${(w / n).toFixed(2)}`);
}
const module = await loadModule();
await withTempDir((dir) => {
  const rows = [
    ['whole headless run, nuked PCM', nativeRun(['--wav', join(dir, 'run.wav')]), wasmRun(module, true)],
    ['whole headless run, no audio', nativeRun([]), wasmRun(module, false)],
  ];
  console.log('whole run (ms, median; native as a process)');
  for (const [name, n, w] of rows) console.log(`  ${name.padEnd(33)} ${ms(n).padStart(7)}  ${ms(w).padStart(7)}   ${(w / n).toFixed(2)}`);
});
const size = siteSize();
console.log(`page: ${(size.raw / 1024).toFixed(1)} KB, ${(size.gzip / 1024).toFixed(1)} KB gzipped`);
for (const line of size.files) console.log(`  ${line}`);
console.log(`click to first frame in headless chromium: ${(await clickToFirstFrame()).toFixed(1)} ms (median of 5)`);
