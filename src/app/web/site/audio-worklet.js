// audio-worklet: plays the music the page renders, from a queue of blocks, and reports how far it got.
'use strict';

// How often (in render quanta of 128 frames) the page hears how much has been played.
const REPORT_QUANTA = 4;

class FlamecubeMusic extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = []; // {left, right}: Float32Arrays of one block
    this.offset = 0; // frames of blocks[0] already played
    this.played = 0; // frames taken from the queue so far
    this.underruns = 0; // quanta that found the queue short while the music ran
    this.missing = 0; // frames of silence those quanta played instead
    this.running = false; // from the first block to the end of the music
    this.quanta = 0;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.left) {
        this.blocks.push(message);
        this.running = true;
      } else if (message.end) {
        this.running = false;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const n = left.length;
    let done = 0;
    while (done < n && this.blocks.length > 0) {
      const block = this.blocks[0];
      const take = Math.min(n - done, block.left.length - this.offset);
      left.set(block.left.subarray(this.offset, this.offset + take), done);
      if (right) right.set(block.right.subarray(this.offset, this.offset + take), done);
      done += take;
      this.offset += take;
      if (this.offset === block.left.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    if (done < n) {
      left.fill(0, done);
      if (right) right.fill(0, done);
      if (this.running) {
        this.underruns += 1;
        this.missing += n - done;
      }
    }
    this.played += done;
    this.quanta += 1;
    if (this.quanta % REPORT_QUANTA === 0 || done < n) {
      this.port.postMessage({ played: this.played, underruns: this.underruns, missing: this.missing });
    }
    return true;
  }
}

registerProcessor('flamecube-music', FlamecubeMusic);
