// display: the canvas: the largest 4:3 box in its container, drawn at a whole multiple of the
// picture's size with sharp pixels; the browser's smooth scaling covers what is left.
export class Display {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.source = document.createElement('canvas');
    this.sourceContext = this.source.getContext('2d', { alpha: false });
    this.image = null;
    this.dirty = false;
    this.layoutKey = '';
  }

  set(rgba, width, height) {
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
      this.source.width = width;
      this.source.height = height;
    }
    this.image.data.set(rgba);
    this.dirty = true;
  }

  layout() {
    const box = this.canvas.parentElement.getBoundingClientRect();
    const scale = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.floor(Math.min(box.width, (box.height * 4) / 3)));
    const h = Math.max(1, Math.floor((w * 3) / 4));
    const iw = this.image ? this.image.width : 320;
    const ih = this.image ? this.image.height : 200;
    // The whole factor nearest to the one that reaches the box, in each direction.
    const fx = Math.max(1, Math.round((w * scale) / iw));
    const fy = Math.max(1, Math.round((h * scale) / ih));
    const key = `${w}x${h}@${fx}x${fy}`;
    if (key === this.layoutKey) return false;
    this.layoutKey = key;
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    this.canvas.width = iw * fx;
    this.canvas.height = ih * fy;
    return true;
  }

  paint() {
    const moved = this.layout();
    if (!this.image || (!this.dirty && !moved)) return;
    this.sourceContext.putImageData(this.image, 0, 0);
    this.context.imageSmoothingEnabled = false;
    this.context.drawImage(this.source, 0, 0, this.canvas.width, this.canvas.height);
    this.dirty = false;
  }
}
