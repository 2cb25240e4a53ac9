// test-entry: the page as the web tests load it, with the test module's whole headless run in
// memory (window.flamecube.headless); the site does not ship it.
import { callNow, textOf } from './module.js';
import { startPage } from './page.js';

const { report, module } = startPage();

// A whole headless run inside the page's module: its logs and its audio's digest. `args` as the
// command line's options (after --headless).
async function headless({ args = '--seed 1234 --scancode wait:1:1', audio = true } = {}) {
  if (report.state !== 'ready' && report.state !== 'ended') throw new Error(`no headless run while ${report.state}`);
  const m = module();
  const started = performance.now();
  const status = callNow(m, 'fc_headless', args, audio ? 1 : 0);
  const ms = performance.now() - started;
  const frames = m._fc_headless_pcm_frames();
  const pcm = new Uint8Array(m.HEAPU8.buffer, m._fc_headless_pcm(), frames * 4).slice();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pcm));
  return {
    status,
    ms,
    frameLog: textOf(m, 'fc_headless_frame_log'),
    oplLog: textOf(m, 'fc_headless_opl_log'),
    pcmFrames: frames,
    pcmSha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
  };
}

window.flamecube.headless = headless;
