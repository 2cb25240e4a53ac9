// music: the run's chip writes, stamped with their sample frames, go ahead of the music to the audio
// worklet, whose own chip plays them: the music never waits for the page. The page runs the timer's
// ticks (the song) a lead ahead of what the worklet has played, and lengthens the lead when the
// worklet had to play on without the writes. Without sound (mute, or no audio output) the clock
// alone runs the ticks; when the audio answers only after the run has begun, the worklet takes
// over from the clock, the music joining the picture where it is.
import { workletAddress } from './inline.js';

const LEAD_SECONDS = 0.25; // the song's ticks run this far ahead of the music played ...
const LONGEST_LEAD_SECONDS = 1; // ... and up to this far once the page has fallen behind
const LEAD_GROWTH = 1.5;
const CLOCK_MS = 10; // how often the clock runs the ticks due without sound

// The writes the module collected since the last call, and how far they are complete, after
// running the ticks due by `frame`.
function advance(module, frame) {
  const count = module._fc_advance(frame);
  const writes = count > 0 ? new Float64Array(module.HEAPF64.buffer, module._fc_writes(), 3 * count).slice() : null;
  return { writes, known: module._fc_known() };
}

class WorkletMusic {
  constructor(module, context, node, gain) {
    this.module = module;
    this.context = context;
    this.node = node;
    this.gainNode = gain;
    this.rate = context.sampleRate;
    this.lead = LEAD_SECONDS * this.rate;
    this.played = 0;
    this.known = -1;
    this.run = 0; // R's runs count up: the worklet's reports of an earlier one are stale
    this.underruns = 0;
    this.missing = 0;
    this.late = 0;
    this.before = { underruns: 0, missing: 0, late: 0 }; // the earlier runs'
    this.peak = 0;
    this.ended = false;
    this.track = null; // the Worker rendering the track (renderAhead())
    this.finished = new Promise((resolve) => {
      this.resolveFinished = resolve;
    });
    node.port.onmessage = (event) => this.heard(event.data);
  }

  get audible() {
    return true;
  }

  heard(report) {
    if (report.tracked !== undefined) this.tracked = report.tracked;
    if (report.played === undefined || report.run !== this.run) return;
    this.played = report.played;
    const underruns = this.before.underruns + report.underruns;
    if (underruns > this.underruns) this.lead = Math.min(LONGEST_LEAD_SECONDS * this.rate, this.lead * LEAD_GROWTH);
    this.underruns = underruns;
    this.missing = this.before.missing + report.missing;
    this.late = this.before.late + report.late;
    this.peak = report.peak;
    if (report.finished) this.resolveFinished();
    this.feed();
  }

  // Runs the song's ticks up to the lead ahead of the music and sends their writes. A move's run
  // that leaves the track goes on with a fresh chip, as the track is silent there (before the song).
  feed() {
    if (this.ended) return;
    if (this.module._fc_left_track()) this.start(true, this.played, false);
    this.send(advance(this.module, this.played + this.lead));
  }

  send({ writes, known }, extra = {}) {
    if (!writes && known === this.known && Object.keys(extra).length === 0) return;
    this.known = known;
    this.node.port.postMessage({ writes, known, ...extra }, writes ? [writes.buffer] : []);
  }

X
  // its writes, plays its frames unheard, and goes on from there at its next quantum.
  // The lead's writes go with them in the same message, so the worklet never starts short of them.
  join({ writes, frame }) {
    this.played = frame;
    const ahead = advance(this.module, frame + this.lead);
    const all = new Float64Array(writes.length + (ahead.writes ? ahead.writes.length : 0));
    all.set(writes);
    if (ahead.writes) all.set(ahead.writes, writes.length);
    this.send({ writes: all, known: ahead.known }, { skip: frame, start: true });
  }

  // The music's first frame is the worklet's next quantum; `again`: R's run, on a fresh chip, from
  // the run's frame `at`; `track`: a move's, from the track rendered ahead (without one, on a chip
  // set to the registers at its place, which come first among the writes).
  start(again = false, at = 0, track = false) {
    if (again) {
      this.run += 1;
      this.played = at;
      this.known = -1;
      this.before = { underruns: this.underruns, missing: this.missing, late: this.late };
      this.node.port.postMessage({ restart: this.run, at, track: track && this.track !== null });
    }
    this.feed();
    this.node.port.postMessage({ start: true });
  }

  seek(frame) {
    this.start(true, frame, true);
  }

  // Before a run is prepared (the whole run's writes are worked out on the machine).
  renderAhead() {
    if (!this.track) this.track = startTrack(this.module, this.node, this.rate);
  }

  pause(paused) {
    if (paused) this.context.suspend();
    else this.context.resume();
  }

  // The player's volume and mute.
  setGain(gain) {
    this.gainNode.gain.setValueAtTime(gain, this.context.currentTime);
  }

  // The run is over: its last writes, and where the song stopped; settles once the release tail
  // has been played.
  finish() {
    if (!this.ended) {
      const last = advance(this.module, 0);
      this.send(last, { end: last.known });
      this.ended = true;
    }
    return this.finished;
  }

  end() {
    this.ended = true;
    this.track?.terminate();
    this.resolveFinished();
    const left = this.context.outputLatency || this.context.baseLatency || 0;
    setTimeout(() => this.context.close(), 1000 * left + 200);
  }
}

// `keep`: the writes are kept for a worklet that may still take over (handOver()).
class ClockMusic {
  constructor(module, rate, keep = false) {
    this.module = module;
    this.rate = rate;
    this.keep = keep;
    this.kept = [];
    this.last = 0; // the frame the ticks were last run to
    this.underruns = 0;
    this.missing = 0;
    this.late = 0;
    this.start_ = 0;
    this.pausedAt = null;
    this.ended = false;
    this.timer = 0;
  }

  get audible() {
    return false;
  }

  get waitsForSound() {
    return this.keep;
  }

  start() {
    this.start_ = performance.now();
    this.pausedAt = null;
    this.kept = [];
    this.last = 0;
    if (!this.timer) this.timer = setInterval(() => this.feed(), CLOCK_MS);
    this.feed();
  }

  feed() {
    if (this.ended || this.pausedAt !== null || !this.timer) return;
    this.last = ((performance.now() - this.start_) * this.rate) / 1000;
    const { writes } = advance(this.module, this.last);
    if (this.keep && writes) this.kept.push(writes);
  }

  // A move's place: the clock goes on from its frame.
  seek(frame) {
    const now = performance.now();
    this.start_ = now - (1000 * frame) / this.rate;
    if (this.pausedAt !== null) this.pausedAt = now;
    this.last = frame;
    this.kept = [];
  }

  // Ends the clock; the run's writes so far and the frame it was at.
  handOver() {
    this.feed();
    const writes = new Float64Array(this.kept.reduce((n, w) => n + w.length, 0));
    let at = 0;
    for (const w of this.kept) {
      writes.set(w, at);
      at += w.length;
    }
    this.kept = [];
    this.end();
    return { writes, frame: Math.floor(this.last) };
  }

  pause(paused) {
    if (paused && this.pausedAt === null) this.pausedAt = performance.now();
    if (!paused && this.pausedAt !== null) {
      this.start_ += performance.now() - this.pausedAt;
      this.pausedAt = null;
    }
  }

  setGain() {}

  finish() {
    return Promise.resolve();
  }

  end() {
    this.ended = true;
    clearInterval(this.timer);
  }
}

// The whole run's audio rendered ahead on a Worker (the worklet's script, run as one), its chunks
// going straight to the worklet `node`, never through the page; the Worker, or null without one.
export function startTrack(module, node, rate) {
  const count = typeof Worker === 'function' ? module._fc_track(rate) : 0;
  if (count <= 0) return null;
  const writes = new Float64Array(module.HEAPF64.buffer, module._fc_track_writes(), 3 * count).slice();
  const worker = new Worker(workletAddress());
  const { port1, port2 } = new MessageChannel();
  worker.postMessage({ writes, end: module._fc_track_end(rate), core: module._fc_chip_core(), waveforms: module._fc_waveforms(), rate,
    port: port1 }, [writes.buffer, port1]);
  node.port.postMessage({ track: port2 }, [port2]);
  return worker;
}

// The worklet with its chip ready for the run's core, or a failure.
function workletReady(node) {
  return new Promise((resolve, reject) => {
    node.port.onmessage = (event) => {
      if (event.data.ready) resolve();
      else if (event.data.error) reject(new Error(event.data.error));
    };
    node.onprocessorerror = () => reject(new Error('the audio worklet failed'));
  });
}

// The clock's music at `rate`, keeping the writes for the worklet that may still answer.
export function musicUntilSound(module, rate) {
  return new ClockMusic(module, rate, true);
}

// The run goes on without sound; `say` tells why.
export async function openMusic(module, context, say) {
  if (!context) return new ClockMusic(module, 44100);
  try {
    await context.audioWorklet.addModule(workletAddress());
    const node = new AudioWorkletNode(context, 'flamecube-music', {
      numberOfInputs: 0,
      outputChannelCount: [2],
      processorOptions: { core: module._fc_chip_core(), waveforms: module._fc_waveforms() },
    });
    const ready = workletReady(node);
    const gain = new GainNode(context);
    node.connect(gain).connect(context.destination);
    await context.resume();
    await ready;
    return new WorkletMusic(module, context, node, gain);
  } catch (error) {
    say(error);
    context.close();
    return new ClockMusic(module, context.sampleRate || 44100);
  }
}
