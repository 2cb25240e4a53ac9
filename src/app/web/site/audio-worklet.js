// audio-worklet: the music: a chip of its own (the chip module, inlined by the build) playing the
// run's register writes at their sample frames. It never waits for the page: the writes come well
// ahead of their frames, and when the page falls behind the chip plays on as it stands.
'use strict';

const CHIP_WASM = '@CHIP_WASM_BASE64@'; // the chip module, base64 (the build puts it in)
// How often (in render quanta of 128 frames) the page hears how far the music got.
const REPORT_QUANTA = 4;
const SKIP_BLOCK = 4096; // frames rendered at a time while skipping
const FADE_IN_SECONDS = 0.02; // the music's fade-in at a place moved to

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
function chipModule() {
  if (!compiled) compiled = WebAssembly.compile(decodeBase64(CHIP_WASM));
  return compiled;
}

// processorOptions: { core, waveforms } as the run's options give them. Messages from the page:
// { writes: Float64Array of frame, register, value; known: every write before this frame given },
// { start: true }: the music's frame 0 is the next quantum, { end: frame }: the song stopped there,
// { restart: run, at }: R's run or a move's, on a fresh chip, from the run's frame `at` (0 for R;
// a move's fades in), reports naming the run,
// { skip: frames }: the music joins a run already going: its first frames are played unheard.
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
    this.at = 0; // the run's frame the chip's frame 0 is
    this.fade = 0; // frames of the fade-in done, of `fading`
    this.fading = 0;
    this.port.onmessage = (event) => this.receive(event.data);
    const imports = { wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`the chip stopped (${code})`); } } };
    chipModule()
      .then((module) => WebAssembly.instantiate(module, imports))
      .then((instance) => {
        const chip = instance.exports;
        chip._initialize();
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

  receive(message) {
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
    }
    const at = this.at;
    const writes = message.writes;
    if (writes) for (let i = 0; i < writes.length; i += 3) chip.fc_chip_write(writes[i] - at, writes[i + 1], writes[i + 2]);
    if (message.known !== undefined) chip.fc_chip_known(message.known - at);
    if (message.end !== undefined) chip.fc_chip_end(message.end - at);
    for (let left = message.skip || 0; left > 0; left -= SKIP_BLOCK) chip.fc_chip_render(Math.min(left, SKIP_BLOCK));
    if (message.start) this.running = true;
    if (message.echo !== undefined) this.port.postMessage({ echo: message.echo });
  }

  report() {
    const chip = this.chip;
    const finished = chip.fc_chip_finished() === 1;
    this.port.postMessage({
      run: this.run,
      played: chip.fc_chip_position() + this.at,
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
