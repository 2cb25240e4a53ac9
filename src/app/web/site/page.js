// page: the flamecube page: the address read by the module's option table, the start screen, the
// run with its host (frames at the deadlines the module's pacer sets), the panels, the report.
import { Display } from './display.js';
import { listenKeys, listenTaps } from './input.js';
import { moduleFiles } from './inline.js';
import { callNow, textOf } from './module.js';
import { openMusic } from './music.js';
import { Waiter } from './waiter.js';

const IDLE_MS = 8; // between two polls of the final wait
const SHOWN_ERRORS = 4; // of the address's problems; the rest are counted

// The address's problems as one line: the first few, then how many more.
function errorLine(errors) {
  const more = errors.length - SHOWN_ERRORS;
  return errors.slice(0, SHOWN_ERRORS).join('; ') + (more > 0 ? `; and ${more} more` : '');
}

// Starts the page; returns what the entries add to window.flamecube: the page's state and module.
export function startPage() {
  const elements = {
    stage: document.getElementById('stage'),
    canvas: document.getElementById('screen'),
    start: document.getElementById('start'),
    prompt: document.getElementById('prompt'),
    error: document.getElementById('error'),
    info: document.getElementById('info'),
    help: document.getElementById('help'),
    fullscreen: document.getElementById('fullscreen'),
  };
  const display = new Display(elements.canvas);
  const waiter = new Waiter();
  let module = null;
  let music = null;
  let gain = 1;
  let held = null; // the frame waiting for its deadline

  // What the tests read: the run's state, its presents and its music's health.
  const report = {
    state: 'loading', // loading, ready, starting, running, ending, ended, error
    rate: 0,
    audio: 'none', // worklet, clock (no sound) or none
    presents: [], // performance.now() of each frame's present
    lateness: [], // how long after its deadline each frame was presented
    stages: [], // {stage, at, frame}: each stage as it was first seen at a present or idle
    clickAt: 0,
    firstFrameAt: 0,
    underruns: 0,
    missing: 0,
    late: 0, // chip writes that reached the worklet after their frame had played
    runEndedAt: 0, // the demo returned
    endedAt: 0, // its music's tail too
    message: '',
  };
  const running = () => report.state === 'running';

  function stageNow() {
    return module ? module.UTF8ToString(module._fc_stage()) : '';
  }

  function noteStage() {
    const stage = stageNow();
    const last = report.stages[report.stages.length - 1];
    if (!last || last.stage !== stage) report.stages.push({ stage, at: performance.now(), frame: module._fc_frame() });
  }

  // The module's side of the page (host_library.js calls it).
  const host = {
    // A finished frame: shown `delayMs` from now, at its deadline; then the run goes on.
    present(rgba, width, height, delayMs, wakeUp) {
      // The module draws the next frame only after this one is shown: one copy is enough.
      if (!held || held.length !== rgba.length) held = new Uint8Array(rgba.length);
      held.set(rgba);
      const image = held;
      const deadline = performance.now() + delayMs;
      waiter.at(deadline, () => {
        display.set(image, width, height);
        const now = performance.now();
        report.presents.push(now);
        report.lateness.push(now - deadline);
        if (!report.firstFrameAt) report.firstFrameAt = now;
        noteStage();
        if (music) music.feed();
        wakeUp();
      });
    },
    show(rgba, width, height) {
      display.set(rgba, width, height);
    },
    idle(wakeUp) {
      noteStage();
      waiter.at(performance.now() + IDLE_MS, () => {
        if (music) music.feed();
        wakeUp();
      });
    },
    paused(paused) {
      if (music) music.pause(paused);
      waiter.setPaused(paused);
    },
    gain(g) {
      gain = g;
      if (music) music.setGain(g);
    },
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (elements.stage.requestFullscreen) elements.stage.requestFullscreen().catch(() => {});
  }

  // ---- the panels, as the window's: the status in the picture's top-left corner, the help centred
  const shown = { info: '', help: '' };
  function panel(element, text, key) {
    if (text === shown[key]) return;
    element.textContent = text.replace(/\n$/, '');
    element.hidden = text === '';
    shown[key] = text;
  }

  function animate() {
    display.paint();
    const live = module && report.state !== 'ready' && report.state !== 'loading' && report.state !== 'error';
    panel(elements.info, live ? textOf(module, 'fc_status') : '', 'info');
    panel(elements.help, live ? textOf(module, 'fc_help') : '', 'help');
    if (shown.info !== '') {
      const box = elements.canvas.getBoundingClientRect();
      elements.info.style.left = `${box.left + 8}px`;
      elements.info.style.top = `${box.top + 8}px`;
    }
    window.requestAnimationFrame(animate);
  }

  // The run goes on without sound; the console says why.
  function silent(error) {
    report.message = `no audio output (${error.message || error}); the music is silent`;
    console.warn(`flamecube: ${report.message}`);
  }

  async function start() {
    if (report.state !== 'ready' && report.state !== 'ended') return;
    report.state = 'starting';
    report.clickAt = performance.now();
    // Made inside the gesture: browsers let a page make sound only after one.
    let context = null;
    if (!module._fc_muted()) {
      try {
        context = new AudioContext({ latencyHint: 'interactive' });
      } catch (error) {
        silent(error);
      }
    }
    music = await openMusic(module, context, silent);
    music.setGain(gain);
    report.audio = music.audible ? 'worklet' : 'clock';
    report.rate = music.rate;
    report.presents = [];
    report.lateness = [];
    report.stages = [];
    report.firstFrameAt = 0;
    const silentRun = music.audible ? 0 : 1; // nobody hears it: spare the emulator
    if (module._fc_prepare(music.rate, silentRun) !== 0) return fail('the run could not be prepared');
    elements.start.hidden = true;
    report.state = 'running';
    waiter.setPaused(false);
    module._fc_hidden(document.visibilityState === 'hidden' ? 1 : 0); // a tab hidden while the run was prepared
    music.start();
    await module.ccall('fc_run', null, [], [], { async: true });
    report.runEndedAt = performance.now();
    report.state = 'ending';
    noteStage();
    // The release tail: the notes die away before the music ends.
    await music.finish();
    report.underruns = music.underruns;
    report.missing = music.missing;
    report.late = music.late;
    music.end();
    report.endedAt = performance.now();
    report.state = 'ended';
    elements.prompt.textContent = 'Click to play again';
    elements.start.classList.add('again');
    elements.start.hidden = false;
  }

  function fail(message) {
    report.state = 'error';
    report.message = message;
    elements.error.textContent = message;
    elements.error.hidden = false;
    elements.prompt.hidden = true;
  }

  const page = {
    module: () => module,
    running,
    start,
    toggleFullscreen,
  };
  listenKeys(page);
  listenTaps(elements.stage, page);
  elements.start.addEventListener('click', () => start());
  elements.fullscreen.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });
  elements.canvas.addEventListener('dblclick', toggleFullscreen);
  document.addEventListener('visibilitychange', () => {
    if (running()) module._fc_hidden(document.visibilityState === 'hidden' ? 1 : 0);
  });

  window.flamecube = {
    report,
    stage: stageNow,
    frame: () => (module ? module._fc_frame() : 0),
    paused: () => (module ? module._fc_paused() === 1 : false),
    // A diagnostic: the audio worklet's underruns so far.
    underruns: () => (music ? music.underruns : 0),
    // The music so far: frames played, underruns, the frames and writes they cost, the lead in
    // seconds, the loudest sample (full scale 1).
    music: () => (music ? { played: music.played || 0, underruns: music.underruns, missing: music.missing,
      late: music.late, lead: music.lead ? music.lead / music.rate : 0, peak: music.peak || 0 } : null),
  };

  window.requestAnimationFrame(animate);
  window
    .createFlamecube({ webHost: host, ...moduleFiles() })
    .then((instance) => {
      module = instance;
      const errors = textOf(module, 'fc_options', window.location.search);
      if (errors !== '') {
        fail(errorLine(errors.trim().split('\n')));
        return;
      }
      report.state = 'ready';
      elements.prompt.textContent = 'ontouchstart' in window ? 'Tap to start' : 'Click to start';
    })
    .catch((error) => fail(`the demo could not be loaded: ${error.message || error}`));
  return { report, module: () => module };
}
