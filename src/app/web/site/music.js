// music: the module renders the music, its ticks at their sample positions; an audio worklet plays
// it. Without sound (mute, or no audio output) the clock alone pulls it, unheard.
const QUEUE_SECONDS = 0.1; // music rendered ahead of what the worklet has played
const BLOCK_FRAMES = 2048; // the largest block handed to the worklet at once

class WorkletMusic {
  constructor(module, context, node, gain) {
    this.module = module;
    this.context = context;
    this.node = node;
    this.gainNode = gain;
    this.rate = context.sampleRate;
    this.produced = 0;
    this.played = 0;
    this.underruns = 0;
    this.missing = 0;
    this.ended = false;
    node.port.onmessage = (event) => {
      this.played = event.data.played;
      this.underruns = event.data.underruns;
      this.missing = event.data.missing;
      this.feed();
    };
  }

  get audible() {
    return true;
  }

  // Keeps QUEUE_SECONDS of music ahead of the worklet.
  feed() {
    if (this.ended) return;
    const target = Math.ceil(this.rate * QUEUE_SECONDS);
    while (this.produced - this.played < target) {
      const n = Math.min(BLOCK_FRAMES, target - (this.produced - this.played));
      const ptr = this.module._fc_render(n);
      const pcm = new Int16Array(this.module.HEAPU8.buffer, ptr, 2 * n);
      const left = new Float32Array(n);
      const right = new Float32Array(n);
      for (let i = 0; i < n; i += 1) {
        left[i] = pcm[2 * i] / 32768;
        right[i] = pcm[2 * i + 1] / 32768;
      }
      this.node.port.postMessage({ left, right }, [left.buffer, right.buffer]);
      this.produced += n;
    }
  }

  pause(paused) {
    if (paused) this.context.suspend();
    else this.context.resume();
  }

  // The player's volume and mute.
  setGain(gain) {
    this.gainNode.gain.setValueAtTime(gain, this.context.currentTime);
  }

  // The release tail has been rendered: the worklet plays out what it holds.
  end() {
    this.ended = true;
    this.node.port.postMessage({ end: true });
    const left = (this.produced - this.played) / this.rate;
    setTimeout(() => this.context.close(), 1000 * left + 500);
  }
}

class ClockMusic {
  constructor(module, rate) {
    this.module = module;
    this.rate = rate;
    this.produced = 0;
    this.underruns = 0;
    this.missing = 0;
    this.start = performance.now();
    this.pausedAt = null;
    this.ended = false;
    this.timer = setInterval(() => this.feed(), 10);
  }

  get audible() {
    return false;
  }

  feed() {
    if (this.ended || this.pausedAt !== null) return;
    const due = Math.floor(((performance.now() - this.start) * this.rate) / 1000);
    while (this.produced < due) {
      const n = Math.min(BLOCK_FRAMES, due - this.produced);
      this.module._fc_render(n);
      this.produced += n;
    }
  }

  pause(paused) {
    if (paused && this.pausedAt === null) this.pausedAt = performance.now();
    if (!paused && this.pausedAt !== null) {
      this.start += performance.now() - this.pausedAt;
      this.pausedAt = null;
    }
  }

  setGain() {}

  end() {
    this.ended = true;
    clearInterval(this.timer);
  }
}

// The run goes on without sound; `say` tells why.
export async function openMusic(module, context, say) {
  if (!context) return new ClockMusic(module, 44100);
  try {
    await context.audioWorklet.addModule('audio-worklet.js');
    const node = new AudioWorkletNode(context, 'flamecube-music', { numberOfInputs: 0, outputChannelCount: [2] });
    const gain = new GainNode(context);
    node.connect(gain).connect(context.destination);
    await context.resume();
    return new WorkletMusic(module, context, node, gain);
  } catch (error) {
    say(error);
    context.close();
    return new ClockMusic(module, context.sampleRate || 44100);
  }
}
