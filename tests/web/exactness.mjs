// exactness: the web module's whole headless run under node against the native player's, core by
// core, in both of the module's flavours (plain, and with WebAssembly SIMD).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { FLAVOURS, FRAME_LOG_REFERENCE, firstDifference, loadModule, moduleRun, nativeRun, withTempDir, workletRun } from './support.mjs';

const modules = Object.fromEntries(await Promise.all(FLAVOURS.map(async (f) => [f, await loadModule(f)])));
const reference = readFileSync(FRAME_LOG_REFERENCE, 'utf8');

// The cores whose PCM matches the native build's sample for sample: each module's own headless
// run, and the page's music path, the same run's stamped writes played by the audio worklet's chip.
const CORES = ['nuked', 'woody', 'mame', 'ken'];
for (const core of ['nuked', 'woody', 'mame']) {
  test(`${core}: frame log, register log and PCM as the native run's, from both modules and from the worklet`, () =>
    withTempDir(async (dir) => {
      const native = nativeRun(core, dir);
      for (const flavour of FLAVOURS) {
        const web = moduleRun(modules[flavour], core);
        const of = (what) => `the ${flavour} module's ${what} differs from`;
        assert.equal(web.frameLog, reference, `${of('frame log')} tests/data/run_seed1234.framelog`);
        assert.equal(web.oplLog, native.oplLog, `${of('register log')} the native --opl-log`);
        assert.equal(web.pcm.length, native.pcm.length, `${of('PCM length')} the native --wav`);
        assert.equal(firstDifference(web.pcm, native.pcm), -1, `${of('PCM')} the native --wav`);
        const played = await workletRun({ core: CORES.indexOf(core), writes: web.writes, end: web.end });
        assert.equal(played.report.underruns, 0);
        assert.equal(played.report.late, 0);
        assert.equal(played.pcm.length, native.pcm.length, `${of('PCM through the worklet: its length')} the native --wav`);
        assert.equal(firstDifference(played.pcm, native.pcm), -1, `${of('PCM through the worklet')} the native --wav`);
      }
    }));
}

// Ken's core reads its envelope floats through `long` pointers: 8 bytes on x86-64, 4 in wasm32,
// so its native samples depend on the bytes after each float. The picture and the register
// writes are still exact; the samples are not, and that is reported, not hidden.
test('ken: frame log and register log as the native run\'s; PCM reported', (t) =>
  withTempDir((dir) => {
    const native = nativeRun('ken', dir);
    for (const flavour of FLAVOURS) {
      const web = moduleRun(modules[flavour], 'ken');
      assert.equal(web.frameLog, reference, `the ${flavour} module's frame log`);
      assert.equal(web.oplLog, native.oplLog, `the ${flavour} module's register log`);
      const at = firstDifference(web.pcm, native.pcm);
      t.diagnostic(`ken PCM of the ${flavour} module ${at < 0 ? 'identical to native' : `differs from native from frame ${Math.floor(at / 4)} on`}`);
    }
  }));
