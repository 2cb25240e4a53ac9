// waiter: a one-shot wake-up at a moment, held while the player is paused.
const channel = new MessageChannel();
let soon = null;
channel.port1.onmessage = () => {
  const f = soon;
  soon = null;
  if (f) f();
};

export class Waiter {
  constructor() {
    this.pending = null;
    this.timer = null;
    this.paused = false;
  }

  at(deadline, fire) {
    this.pending = { deadline, fire };
    this.arm();
  }

  arm() {
    clearTimeout(this.timer);
    if (this.paused || !this.pending) return;
    const delay = this.pending.deadline - performance.now();
    const go = () => this.fire();
    // Timers count whole milliseconds and, nested, wait 4 ms at the least: the last
    // millisecond before a deadline goes by in message tasks instead.
    if (delay >= 1) {
      this.timer = setTimeout(go, Math.floor(delay));
    } else {
      soon = go;
      channel.port2.postMessage(0);
    }
  }

  fire() {
    if (this.paused || !this.pending) return;
    if (this.pending.deadline > performance.now()) {
      this.arm(); // a timer that fired a little early
      return;
    }
    const { fire } = this.pending;
    this.pending = null;
    fire();
  }

  // While paused nothing fires; on resume what is pending is due at once.
  setPaused(paused) {
    this.paused = paused;
    if (!paused && this.pending) this.pending.deadline = performance.now();
    this.arm();
  }
}
