// test-entry: the page as the web tests load it, with the test module's whole headless run in
// memory (window.flamecube.headless); the site does not ship it.
import { workletAddress } from './inline.js';
import { callNow, textOf } from './module.js';
import { startTrack } from './music.js';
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
  const count = m._fc_headless_write_count();
  const writes = new Float64Array(m.HEAPF64.buffer, m._fc_headless_writes(), 3 * count).slice();
  return {
    writes,
    end: m._fc_headless_end(),
    status,
    ms,
    frameLog: textOf(m, 'fc_headless_frame_log'),
    oplLog: textOf(m, 'fc_headless_opl_log'),
    pcmFrames: frames,
    pcmSha256: await sha256(pcm),
  };
}

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The first of the worklet `node`'s messages that passes `test`, or its error.
const hearing = (node) => (test) => new Promise((resolve, reject) => {
  node.port.onmessage = (event) => {
    if (event.data.error) reject(new Error(event.data.error));
    else if (test(event.data)) resolve(event.data);
  };
});

// The page's audio worklet rendering a run's stamped writes offline at 44100 Hz, as it plays them
// live: the digest of its first `frames` frames as 16-bit PCM, and whether all after them is silent.
async function worklet({ core, writes, end, frames }) {
  const QUANTUM = 128;
  const length = frames + 8 * QUANTUM;
  const context = new OfflineAudioContext(2, length, 44100);
  await context.audioWorklet.addModule(workletAddress());
  const node = new AudioWorkletNode(context, 'flamecube-music', { numberOfInputs: 0, outputChannelCount: [2],
    processorOptions: { core, waveforms: 1 } });
  const heard = hearing(node);
  await heard((m) => m.ready);
  node.connect(context.destination);
  const echoed = heard((m) => m.echo === 1);
  node.port.postMessage({ writes, known: end, end, start: true }, [writes.buffer]);
  node.port.postMessage({ echo: 1 });
  await echoed;
  const rendered = await context.startRendering();
  const left = rendered.getChannelData(0);
  const right = rendered.getChannelData(1);
  const pcm = new Int16Array(2 * frames);
  for (let i = 0; i < frames; i += 1) {
    pcm[2 * i] = Math.round(left[i] * 32768);
    pcm[2 * i + 1] = Math.round(right[i] * 32768);
  }
  let silentAfter = true;
  for (let i = frames; i < length; i += 1) if (left[i] !== 0 || right[i] !== 0) silentAfter = false;
  return { pcmSha256: await sha256(new Uint8Array(pcm.buffer)), silentAfter };
}

// A move's music as the worklet plays it from the track the Worker renders ahead, offline at
// 44100 Hz: the digest of `frames` frames from the run's frame `at` on, after the fade-in (`fade`
// frames), and how long the track took to reach them.
async function track({ at, frames, fade }) {
  const context = new OfflineAudioContext(2, fade + frames, 44100);
  await context.audioWorklet.addModule(workletAddress());
  const node = new AudioWorkletNode(context, 'flamecube-music', { numberOfInputs: 0, outputChannelCount: [2],
    processorOptions: { core: module()._fc_chip_core(), waveforms: 1 } });
  const heard = hearing(node);
  await heard((m) => m.ready);
  node.connect(context.destination);
  const started = performance.now();
  const worker = startTrack(module(), node, 44100);
  await heard((m) => m.tracked >= at + fade + frames);
  const ms = performance.now() - started;
  worker.terminate();
  node.port.postMessage({ restart: 1, at, track: true });
  node.port.postMessage({ start: true, echo: 1 });
  await heard((m) => m.echo === 1);
  const rendered = await context.startRendering();
  const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
  const pcm = new Int16Array(2 * frames);
  for (let i = 0; i < frames; i += 1) {
    pcm[2 * i] = Math.round(left[fade + i] * 32768);
    pcm[2 * i + 1] = Math.round(right[fade + i] * 32768);
  }
  return { pcmSha256: await sha256(new Uint8Array(pcm.buffer)), ms };
}

// From now on the frame log's line of every frame the page shows, in window.flamecube.frameLines.
function logFrames() {
  const m = module();
  const host = m.webHost;
  const lines = [];
  for (const name of ['present', 'show']) {
    const call = host[name];
    host[name] = (...args) => {
      lines.push(m.UTF8ToString(m._fc_frame_line()).trim());
      return call.apply(host, args);
    };
  }
  window.flamecube.frameLines = lines;
}

window.flamecube.headless = headless;
window.flamecube.logFrames = logFrames;
window.flamecube.track = track;
window.flamecube.worklet = worklet;
