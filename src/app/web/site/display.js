// display: the canvas: the largest 4:3 box in its container. The flat screen is drawn at a whole
// multiple of its size with sharp pixels, the browser's smooth scaling covering what is left; the
// CRT look comes drawn for the box's own pixels and is put there one to one, centred (or, drawn at
// fewer rows a line than the box has, scaled up smoothly to whole rows a line).
export class Display {
  // onView(width, height): the box in the screen's pixels, when it changes (the look is drawn for it).
  constructor(canvas, onView) {
    this.canvas = canvas;
    this.onView = onView;
    this.context = canvas.getContext('2d', { alpha: false });
    this.source = document.createElement('canvas');
    this.sourceContext = this.source.getContext('2d', { alpha: false });
    this.image = null;
    this.shownHeight = 0; // the look's picture's height on the screen; 0 for the flat screen
    this.dirty = false;
    this.layoutKey = '';
    this.viewKey = '';
  }

  set(rgba, width, height, shownHeight = 0) {
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
      this.source.width = width;
      this.source.height = height;
    }
    this.image.data.set(rgba);
    this.shownHeight = shownHeight;
    this.dirty = true;
  }

  layout() {
    const box = this.canvas.parentElement.getBoundingClientRect();
    const scale = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.floor(Math.min(box.width, (box.height * 4) / 3)));
    const h = Math.max(1, Math.floor((w * 3) / 4));
    const view = [Math.round(w * scale), Math.round(h * scale)];
    if (`${view}` !== this.viewKey) {
      this.viewKey = `${view}`;
      this.onView(view[0], view[1]);
    }
    const look = this.shownHeight > 0;
    const iw = this.image ? this.image.width : 320;
    const ih = this.image ? this.image.height : 200;
    // The whole factor nearest to the one that reaches the box, in each direction; the screen's own
    // pixels for the look.
    const fx = look ? 0 : Math.max(1, Math.round((w * scale) / iw));
    const fy = look ? 0 : Math.max(1, Math.round((h * scale) / ih));
    const key = `${w}x${h}@${fx}x${fy}/${iw}x${ih}/${this.shownHeight}`;
    if (key === this.layoutKey) return false;
    this.layoutKey = key;
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    this.canvas.width = look ? view[0] : iw * fx;
    this.canvas.height = look ? view[1] : ih * fy;
    return true;
  }

  paint() {
    const moved = this.layout();
    if (!this.image || (!this.dirty && !moved)) return;
    const { width, height } = this.canvas;
    const iw = this.image.width;
    const ih = this.image.height;
    this.context.fillStyle = '#000';
    if (this.shownHeight === 0) {
      this.sourceContext.putImageData(this.image, 0, 0);
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.source, 0, 0, width, height);
    } else if (this.shownHeight === ih && iw <= width && ih <= height) {
      // Black bars (a resized canvas starts black), then the picture's own pixels in the middle.
      if (moved) this.context.fillRect(0, 0, width, height);
      this.context.putImageData(this.image, Math.floor((width - iw) / 2), Math.floor((height - ih) / 2));
    } else {
      // Drawn at fewer rows a line than the box has (or for a box since resized): scaled up smoothly.
      const dh = Math.min(this.shownHeight, height);
      const dw = Math.min(Math.round((iw * dh) / ih), width);
      this.sourceContext.putImageData(this.image, 0, 0);
      this.context.imageSmoothingEnabled = true;
      this.context.imageSmoothingQuality = 'high';
      this.context.fillRect(0, 0, width, height);
      this.context.drawImage(this.source, Math.floor((width - dw) / 2), Math.floor((height - dh) / 2), dw, dh);
    }
    this.dirty = false;
  }
}
