// screen: what the page asks of the device's screen: fullscreen (with Escape kept for the demo where
// the browser's keyboard lock allows it), and staying awake while the demo plays.

const doc = document;

function fullscreenElement() {
  return doc.fullscreenElement || doc.webkitFullscreenElement || null;
}

export class Fullscreen {
  // `element` goes fullscreen; `changed()` is told each time fullscreen begins or ends.
  constructor(element, changed) {
    this.element = element;
    // Element fullscreen, standard or prefixed; iPhones have neither, and then no button shows.
    this.available = Boolean(
      (doc.fullscreenEnabled && element.requestFullscreen) || (doc.webkitFullscreenEnabled && element.webkitRequestFullscreen),
    );
    // The keyboard lock (Chromium) lets Escape reach the page in fullscreen; elsewhere Escape
    // leaves fullscreen before the page sees it.
    this.lockable = Boolean(navigator.keyboard?.lock);
    this.locked = false;
    this.changed = changed;
    const change = () => {
      if (!this.active) this.unlock();
      changed(this.active);
    };
    doc.addEventListener('fullscreenchange', change);
    doc.addEventListener('webkitfullscreenchange', change);
  }

  get active() {
    return fullscreenElement() !== null;
  }

  // Whether Escape leaves fullscreen instead of reaching the demo now.
  get escapeLeaves() {
    return this.active && !this.locked;
  }

  toggle() {
    if (!this.available) return;
    if (this.active) {
      (doc.exitFullscreen || doc.webkitExitFullscreen).call(doc);
      return;
    }
    const request = this.element.requestFullscreen || this.element.webkitRequestFullscreen;
    const entered = request.call(this.element, { navigationUI: 'hide' });
    // Asked for inside the same gesture; the lock itself takes effect once fullscreen begins.
    if (this.lockable) {
      navigator.keyboard.lock(['Escape']).then(
        () => {
          this.locked = true;
          if (this.active) this.changed(true);
        },
        () => {
          this.locked = false;
        },
      );
    }
    Promise.resolve(entered).catch(() => this.unlock());
  }

  unlock() {
    if (this.lockable) navigator.keyboard.unlock();
    this.locked = false;
  }
}

// Screen Wake Lock while the demo plays, taken again when a hidden page shows again (the browser
// lets it go with the page); state: 'off', 'held', 'refused' or 'unavailable'.
export class Awake {
  constructor() {
    this.wanted = false;
    this.sentinel = null;
    this.state = navigator.wakeLock ? 'off' : 'unavailable';
    doc.addEventListener('visibilitychange', () => {
      if (this.wanted && doc.visibilityState === 'visible') this.take();
    });
  }

  async take() {
    if (!navigator.wakeLock || this.sentinel) return;
    try {
      this.sentinel = await navigator.wakeLock.request('screen');
      this.state = 'held';
      this.sentinel.addEventListener('release', () => {
        this.sentinel = null;
        this.state = 'off';
      });
      if (!this.wanted) this.release();
    } catch {
      this.state = 'refused';
    }
  }

  set(wanted) {
    this.wanted = wanted;
    if (wanted) this.take();
    else this.release();
  }

  release() {
    const s = this.sentinel;
    this.sentinel = null;
    if (s) s.release().catch(() => {});
    if (navigator.wakeLock) this.state = 'off';
  }
}
