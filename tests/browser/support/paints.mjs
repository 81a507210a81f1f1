// Every paint of the program begins with the background filled over the whole canvas:
// a script given to every new document notes when, into window.paintTimes, so the
// intervals between pictures come out to the page clock's step (0.1 ms in Chromium, 1 ms
// in Firefox and WebKit) without reading a pixel. Only fills of the whole canvas count,
// so the glyphs' own drawing is not taken for a new picture. The browser tests and the
// browser benchmark (bench/web/common.mjs) both count paints by it.
export function notePaints() {
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  window.paintTimes = [];
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, width, height) {
    if (x === 0 && y === 0 && width === this.canvas.width && height === this.canvas.height) {
      window.paintTimes.push(performance.now());
      if (window.paintTimes.length > 100000) window.paintTimes.splice(0, 50000);
    }
    return fill.call(this, x, y, width, height);
  };
}
