// audio-worklet: the music: a chip of its own (the chip module, inlined by the build) playing the
// run's register writes at their sample frames. It never waits for the page: the writes come well
// ahead of their frames, and when the page falls behind the chip plays on as it stands.
// The same script run as a Worker renders the whole run's audio ahead (the track), in chunks that
// go straight to the worklet: a move's music plays from it, the whole run's samples from its place.
'use strict';

const CHIP_WASM = '@CHIP_WASM_BASE64@'; // the chip module, base64 (the build puts it in)
// How often (in render quanta of 128 frames) the page hears how far the music got.
const REPORT_QUANTA = 4;
const SKIP_BLOCK = 4096; // frames rendered at a time while skipping
const FADE_IN_SECONDS = 0.02; // the music's fade-in at a place moved to
const RING_OUT_SECONDS = 0.25; // the track's fade after a move's run has ended
const TRACK_CHUNK = 16384; // frames of the track rendered and sent at a time

// A worklet has no atob.
function decodeBase64(text) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const value = new Uint8Array(128);
  for (let i = 0; i < alphabet.length; i += 1) value[alphabet.charCodeAt(i)] = i;
  const clean = text.replace(/=+$/, '');
  const bytes = new Uint8Array(Math.floor((clean.length * 3) / 4));
  let bits = 0;
  let count = 0;
  let at = 0;
  for (let i = 0; i < clean.length; i += 1) {
    bits = (bits << 6) | value[clean.charCodeAt(i)];
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes[at] = (bits >> count) & 0xff;
      at += 1;
    }
  }
  return bytes;
}

let compiled = null; // the chip's module, compiled once for every processor of this scope
const imports = { wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`the chip stopped (${code})`); } } };
function newChip() {
  if (!compiled) compiled = WebAssembly.compile(decodeBase64(CHIP_WASM));
  return compiled.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => {
    instance.exports._initialize();
    return instance.exports;
  });
}

// The Worker's part: { writes, end, core, waveforms, rate, port }: the whole run's writes rendered
// on a chip of its own, each chunk of 16-bit stereo sent to `port` as { from, pcm }, then { done }.
function renderTrack({ writes, end, core, waveforms, rate, port }) {
  newChip().then((chip) => {
    if (chip.fc_chip_open(core, waveforms, rate) !== 0) throw new Error(`no chip ${core} at ${rate} Hz`);
    for (let i = 0; i < writes.length; i += 3) chip.fc_chip_write(writes[i], writes[i + 1], writes[i + 2]);
    chip.fc_chip_known(end);
    chip.fc_chip_end(end);
    for (let from = 0; chip.fc_chip_finished() !== 1; from += TRACK_CHUNK) {
      chip.fc_chip_render(TRACK_CHUNK);
      const pcm = new Int16Array(chip.memory.buffer, chip.fc_chip_pcm(), 2 * TRACK_CHUNK).slice();
      port.postMessage({ from, pcm }, [pcm.buffer]);
    }
    port.postMessage({ done: true });
  }).catch((error) => port.postMessage({ error: String(error.message || error) }));
}

// processorOptions: { core, waveforms } as the run's options give them. Messages from the page:
// { writes: Float64Array of frame, register, value; known: every write before this frame given },
// { start: true }: the music's frame 0 is the next quantum, { end: frame }: the song stopped there,
// { restart: run, at }: R's run or a move's, on a fresh chip, from the run's frame `at` (0 for R;
// a move's fades in), reports naming the run,
// { skip: frames }: the music joins a run already going: its first frames are played unheard,
// { track: port }: the track's chunks come from the Worker through `port`; a restart with
// track: true plays the track from `at` (the writes then are not the music's) until the next.
if (typeof registerProcessor === 'function') {
class FlamecubeMusic extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { core = 0, waveforms = 1 } = options.processorOptions || {};
    this.core = core;
    this.waveforms = waveforms;
    this.run = 0;
    this.chip = null;
    this.planes = null; // the chip's output block as floats: left, then right
    this.waiting = []; // messages that came before the chip was ready
    this.running = false;
    this.reportedEnd = false;
    this.quanta = 0;
    this.at = 0; // the run's frame the chip's frame 0 is; on the track, the frame playing
    this.fade = 0; // frames of the fade-in done, of `fading`
    this.fading = 0;
    this.port.onmessage = (event) => this.receive(event.data);
    this.track = []; // the track's chunks, each TRACK_CHUNK frames
    this.tracked = 0; // frames of the track here
    this.trackDone = false;
    this.onTrack = false; // playing the track, from frame `at` on
    this.endAt = -1; // the frame of the track where a move's run ended
    newChip()
      .then((chip) => {
        this.open(chip);
        this.chip = chip;
        this.waiting.splice(0).forEach((m) => this.receive(m));
        this.port.postMessage({ ready: true });
      })
      .catch((error) => this.port.postMessage({ error: String(error.message || error) }));
  }

  open(chip) {
    if (chip.fc_chip_open(this.core, this.waveforms, sampleRate) !== 0) {
      throw new Error(`no chip ${this.core} at ${sampleRate} Hz`);
    }
  }

  stash({ from, pcm, done }) {
    if (pcm) {
      this.track[from / TRACK_CHUNK] = pcm;
      this.tracked = from + pcm.length / 2;
    }
    if (done) this.trackDone = true;
    this.port.postMessage({ tracked: this.tracked, done: this.trackDone });
  }

  receive(message) {
    if (message.track && typeof message.track === 'object') {
      message.track.onmessage = (event) => this.stash(event.data);
      return;
    }
    if (!this.chip) {
      this.waiting.push(message);
      return;
    }
    const chip = this.chip;
    if (message.restart !== undefined) {
      this.open(chip);
      this.run = message.restart;
      this.running = false;
      this.reportedEnd = false;
      this.at = message.at || 0;
      this.fade = 0;
      this.fading = this.at > 0 ? Math.round(FADE_IN_SECONDS * sampleRate) : 0;
      this.onTrack = message.track === true;
      this.endAt = -1;
    }
    if (this.onTrack) {
      if (message.end !== undefined) this.endAt = message.end;
    } else {
      const at = this.at;
      const writes = message.writes;
      if (writes) for (let i = 0; i < writes.length; i += 3) chip.fc_chip_write(writes[i] - at, writes[i + 1], writes[i + 2]);
      if (message.known !== undefined) chip.fc_chip_known(message.known - at);
      if (message.end !== undefined) chip.fc_chip_end(message.end - at);
      for (let left = message.skip || 0; left > 0; left -= SKIP_BLOCK) chip.fc_chip_render(Math.min(left, SKIP_BLOCK));
    }
    if (message.start) this.running = true;
    if (message.echo !== undefined) this.port.postMessage({ echo: message.echo });
  }

  // Whether the music is over: the chip's tail, or the track's ring-out after a move's run.
  finished() {
    if (!this.onTrack) return this.chip.fc_chip_finished() === 1;
    const at = this.at;
    return (this.endAt >= 0 && at >= this.endAt + RING_OUT_SECONDS * sampleRate) || (this.trackDone && at >= this.tracked);
  }

  // The track from frame `at` on; silent where it has not been rendered yet. The fade-in begins
  // with the first frame heard.
  playTrack(left, right, n) {
    const ring = RING_OUT_SECONDS * sampleRate;
    for (let i = 0; i < n; i += 1, this.at += 1) {
      const chunk = this.track[Math.floor(this.at / TRACK_CHUNK)];
      let l = 0;
      let r = 0;
      if (chunk) {
        let g = this.fade < this.fading ? this.fade / this.fading : 1;
        this.fade += 1;
        if (this.endAt >= 0) g *= Math.max(0, 1 - (this.at - this.endAt) / ring);
        const k = 2 * (this.at % TRACK_CHUNK);
        l = (chunk[k] / 32768) * g;
        r = (chunk[k + 1] / 32768) * g;
      }
      left[i] = l;
      if (right) right[i] = r;
    }
  }

  report() {
    const chip = this.chip;
    const finished = this.finished();
    this.port.postMessage({
      run: this.run,
      played: this.onTrack ? this.at : chip.fc_chip_position() + this.at,
      underruns: chip.fc_chip_underruns(),
      missing: chip.fc_chip_missing(),
      late: chip.fc_chip_late(),
      captured: chip.fc_chip_captured(),
      peak: chip.fc_chip_peak() / 32768,
      finished,
    });
    this.reportedEnd = finished;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const n = left.length;
    if (!this.chip || !this.running) {
      left.fill(0);
      if (right) right.fill(0);
      return true;
    }
    if (this.onTrack) {
      this.playTrack(left, right, n);
      this.quanta += 1;
      if (this.quanta % REPORT_QUANTA === 0 || (!this.reportedEnd && this.finished())) this.report();
      return true;
    }
    const at = this.chip.fc_chip_render(n);
    if (!this.planes || this.planes.byteOffset !== at || this.planes.length !== 2 * n) {
      this.planes = new Float32Array(this.chip.memory.buffer, at, 2 * n);
    }
    left.set(this.planes.subarray(0, n));
    if (right) right.set(this.planes.subarray(n, 2 * n));
    for (let i = 0; i < n && this.fade < this.fading; i += 1, this.fade += 1) {
      const g = this.fade / this.fading;
      left[i] *= g;
      if (right) right[i] *= g;
    }
    this.quanta += 1;
    if (this.quanta % REPORT_QUANTA === 0 || (!this.reportedEnd && this.chip.fc_chip_finished() === 1)) this.report();
    return true;
  }
}

registerProcessor('flamecube-music', FlamecubeMusic);
} else {
  self.onmessage = (event) => renderTrack(event.data);
}
