// compare: the web build against the native one in one run: object-scene frames (the native
// BM_object_frame against the same frames in wasm under node), the CRT look's whole frame
// (BM_CrtFrame's), the whole headless run, the page's size, and the time from the click to the
// first frame in headless chromium. Medians. The wasm figures come in both of the module's
// flavours: SIMD (what a browser with WebAssembly SIMD runs) and plain (the fallback).
//   node bench/web/compare.mjs        (after ./test.sh or tests/web/run.sh built both)
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, openPage, waitFor } from '../../tests/web/browsers.mjs';
import { FLAVOURS, NATIVE, ROOT, SITE, loadBench, loadModule, loaded, referenceArgs, serveSite, withTempDir } from '../../tests/web/support.mjs';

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

async function wasmFrames(flavour) {
  const bench = await loadBench(flavour);
  const result = {};
  for (const f of FRAMES) {
    bench._fc_bench_object_frame(f, 50); // warm-up: the engine's optimising tier
    result[f] = median(Array.from({ length: REPEATS }, () => bench._fc_bench_object_frame(f, 200)));
  }
  return result;
}

// The look's whole 320 by 200 frame at 2 and 3 rows a line (1067 by 800, 1600 by 1200), wasm as the
// page draws it (RGBA): native, then each flavour.
async function lookFrames() {
  const native = nativeMedians('^BM_CrtFrame/rows:[23]/frame:320/mask:0/kernel:0$');
  const benches = await Promise.all(FLAVOURS.map(loadBench));
  return [2, 3].map((rows) => [rows, native[`BM_CrtFrame/rows:${rows}/frame:320/mask:0/kernel:0`], ...benches.map((bench) => {
    bench._fc_bench_crt_frame(rows, 320, 10); // warm-up
    return median(Array.from({ length: REPEATS }, () => bench._fc_bench_crt_frame(rows, 320, 20)));
  })]);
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

// A table's row: the name, native, then each flavour's time and its ratio to native.
const row = (name, n, times) =>
  `  ${name.padEnd(42)} ${ms(n).padStart(7)}${times.map((w) => `  ${ms(w).padStart(7)} ${(w / n).toFixed(2).padStart(5)}`).join('')}`;
const header = (title) => `${title.padEnd(45)} native${FLAVOURS.map((f) => `  ${f.padStart(7)} ratio`).join('')}`;

const native = nativeFrames();
const wasm = Object.fromEntries(await Promise.all(FLAVOURS.map(async (f) => [f, await wasmFrames(f)])));
console.log(header('object-scene frame (ms, median)'));
for (const f of FRAMES) console.log(row(`frame ${f}`, native[f], FLAVOURS.map((flavour) => wasm[flavour][f])));
// The figure: the median over the frames of their ratios, the SIMD flavour's (what a browser with
// WebAssembly SIMD runs) first, the plain fallback's beside it.
const ratios = FLAVOURS.map((flavour) => `${flavour} ${median(FRAMES.map((f) => wasm[flavour][f] / native[f])).toFixed(2)}`);
console.log(`  median ratio per object frame: ${ratios.join(', ')}`);
// The two flavours against each other, measured moments apart: what the load moves least.
console.log(`  simd against plain per object frame (median): ${median(FRAMES.map((f) => wasm.simd[f] / wasm.plain[f])).toFixed(2)}`);
console.log(header('the CRT look, a whole frame (ms, median)'));
for (const [rows, n, ...w] of await lookFrames()) console.log(row(`${rows} rows a line`, n, w));
const modules = await Promise.all(FLAVOURS.map((f) => loadModule(f)));
await withTempDir((dir) => {
  const rows = [
    ['whole headless run, nuked PCM', nativeRun(['--wav', join(dir, 'run.wav')]), modules.map((m) => wasmRun(m, true))],
    ['whole headless run, no audio', nativeRun([]), modules.map((m) => wasmRun(m, false))],
  ];
  console.log(header('whole run (ms, median; native as a process)'));
  for (const [name, n, w] of rows) console.log(row(name, n, w));
});
const size = siteSize();
console.log(`site: ${(size.raw / 1024).toFixed(1)} KB, ${(size.gzip / 1024).toFixed(1)} KB gzipped (a browser fetches one of the two modules)`);
for (const line of size.files) console.log(`  ${line}`);
console.log(`click to first frame in headless chromium: ${(await clickToFirstFrame()).toFixed(1)} ms (median of 5)`);
