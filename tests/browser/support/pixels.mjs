// A picture read back from a canvas: its backing store's RGBA bytes, addressed in CSS
// pixels through the canvas's scale (the backing store is CSS size x devicePixelRatio).

export const white = [255, 255, 255];
export const black = [0, 0, 0];

export const sameColour = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// WCAG's contrast ratio of two sRGB colours.
export function contrast(a, b) {
  const luminance = (c) => {
    const [r, g, bl] = c.map((v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

export class Picture {
  // data: RGBA bytes of width x height backing pixels, the part of the canvas from
  // backing pixel (left, top) on; scale: backing pixels per CSS px.
  constructor(width, height, data, scale = 1, left = 0, top = 0) {
    this.width = width;
    this.height = height;
    this.data = data;
    this.scale = scale;
    this.left = left;
    this.top = top;
  }

  // The colour of backing pixel (x, y) of the canvas, [r, g, b, a]; outside the part
  // held, [0, 0, 0, 0].
  rawAt(x, y) {
    x -= this.left;
    y -= this.top;
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return [0, 0, 0, 0];
    const i = (y * this.width + x) * 4;
    return [this.data[i], this.data[i + 1], this.data[i + 2], this.data[i + 3]];
  }

  // The colour at CSS pixel (x, y): the backing pixel at its centre.
  at(x, y) {
    const s = this.scale;
    return this.rawAt(Math.floor((x + 0.5) * s), Math.floor((y + 0.5) * s));
  }


  // The backing pixels of a CSS box (all that is held if none), clipped to what is held:
  // [left, top, right, bottom), relative to the part held.
  #span(box) {
    const s = this.scale;
    if (!box) return [0, 0, this.width, this.height];
    return [
      Math.max(0, Math.floor(box.left * s) - this.left),
      Math.max(0, Math.floor(box.top * s) - this.top),
      Math.min(this.width, Math.ceil(box.right * s) - this.left),
      Math.min(this.height, Math.ceil(box.bottom * s) - this.top),
    ];
  }

  // Backing pixels [x, y] of exactly this colour within a CSS box (all that is held if
  // none), in the canvas's backing coordinates.
  pixelsOf(colour, box = null) {
    const [left, top, right, bottom] = this.#span(box);
    const found = [];
    const [r, g, b] = colour;
    for (let y = top; y < bottom; y += 1) {
      let i = (y * this.width + left) * 4;
      for (let x = left; x < right; x += 1, i += 4) {
        if (this.data[i] === r && this.data[i + 1] === g && this.data[i + 2] === b) found.push([x + this.left, y + this.top]);
      }
    }
    return found;
  }

  // Where a colour is, in CSS pixels: the centre of its pixels, their count and their
  // bounding box; null when there is none.
  locate(colour, box = null) {
    const found = this.pixelsOf(colour, box);
    if (found.length === 0) return null;
    let sx = 0;
    let sy = 0;
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    for (const [x, y] of found) {
      sx += x;
      sy += y;
      left = Math.min(left, x);
      top = Math.min(top, y);
      right = Math.max(right, x);
      bottom = Math.max(bottom, y);
    }
    const s = this.scale;
    return {
      x: (sx / found.length + 0.5) / s - 0.5,
      y: (sy / found.length + 0.5) / s - 0.5,
      count: found.length,
      left: left / s,
      top: top / s,
      right: (right + 1) / s,
      bottom: (bottom + 1) / s,
    };
  }

  // Backing pixels within a CSS box that differ from colour: what is drawn there.
  countOther(colour, box) {
    const [left, top, right, bottom] = this.#span(box);
    let n = 0;
    for (let y = top; y < bottom; y += 1) {
      for (let x = left; x < right; x += 1) {
        const i = (y * this.width + x) * 4;
        if (this.data[i] !== colour[0] || this.data[i + 1] !== colour[1] || this.data[i + 2] !== colour[2]) n += 1;
      }
    }
    return n;
  }

  // True if the two pictures hold the same pixels.
  equals(other) {
    return (
      this.width === other.width &&
      this.height === other.height &&
      this.left === other.left &&
      this.top === other.top &&
      Buffer.compare(this.data, other.data) === 0
    );
  }
}

// A CSS box around a point.
export const around = (x, y, radius) => ({ left: x - radius, top: y - radius, right: x + radius + 1, bottom: y + radius + 1 });
