// exactness: the web module's whole headless run under node against the native player's, core by core.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { FRAME_LOG_REFERENCE, firstDifference, loadModule, moduleRun, nativeRun, withTempDir, workletRun } from './support.mjs';

const module = await loadModule();
const reference = readFileSync(FRAME_LOG_REFERENCE, 'utf8');

// The cores whose PCM matches the native build's sample for sample: the module's own headless run,
// and the page's music path, the same run's stamped writes played by the audio worklet's chip.
const CORES = ['nuked', 'woody', 'mame', 'ken'];
for (const core of ['nuked', 'woody', 'mame']) {
  test(`${core}: frame log, register log and PCM as the native run's, from the module and from the worklet`, () =>
    withTempDir(async (dir) => {
      const native = nativeRun(core, dir);
      const web = moduleRun(module, core);
      assert.equal(web.frameLog, reference, 'frame log differs from tests/data/run_seed1234.framelog');
      assert.equal(web.oplLog, native.oplLog, 'register log differs from the native --opl-log');
      assert.equal(web.pcm.length, native.pcm.length, 'PCM length differs from the native --wav');
      assert.equal(firstDifference(web.pcm, native.pcm), -1, 'PCM differs from the native --wav');
      const played = await workletRun({ core: CORES.indexOf(core), writes: web.writes, end: web.end });
      assert.equal(played.report.underruns, 0);
      assert.equal(played.report.late, 0);
      assert.equal(played.pcm.length, native.pcm.length, 'the worklet\'s PCM length differs from the native --wav');
      assert.equal(firstDifference(played.pcm, native.pcm), -1, 'the worklet\'s PCM differs from the native --wav');
    }));
}

// Ken's core reads its envelope floats through `long` pointers: 8 bytes on x86-64, 4 in wasm32,
// so its native samples depend on the bytes after each float. The picture and the register
// writes are still exact; the samples are not, and that is reported, not hidden.
test('ken: frame log and register log as the native run\'s; PCM reported', (t) =>
  withTempDir((dir) => {
    const native = nativeRun('ken', dir);
    const web = moduleRun(module, 'ken');
    assert.equal(web.frameLog, reference);
    assert.equal(web.oplLog, native.oplLog);
    const at = firstDifference(web.pcm, native.pcm);
    t.diagnostic(at < 0 ? 'ken PCM identical to native' : `ken PCM differs from native from frame ${Math.floor(at / 4)} on`);
  }));
