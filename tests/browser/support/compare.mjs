// How alike two pictures of one world are: the one real GDI painted (exact colours,
// aliased) and the one the canvas painted (anti-aliased, other fonts). Each glyph's
// interior, outline and label and each spoke of the fan are measured apart, and every
// other drawn pixel must have a counterpart in the other picture.

const spokeStep = 0.3927;
const fanLimit = 6.283185307179586;
const distance2 = (a, b) => (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2;
const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The most common colour of a picture: its background.
export function backgroundOf(picture) {
  const counts = new Map();
  for (let i = 0; i < picture.data.length; i += 4) {
    const key = (picture.data[i] << 16) | (picture.data[i + 1] << 8) | picture.data[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const [key] = [...counts.entries()].reduce((best, entry) => (entry[1] > best[1] ? entry : best));
  return [(key >> 16) & 255, (key >> 8) & 255, key & 255];
}

// Pixel sets kept as a grid of flags, for distances between them.
class Mask {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.bits = new Uint8Array(width * height);
    this.count = 0;
  }
  add(x, y) {
    const i = y * this.width + x;
    if (!this.bits[i]) this.count += 1;
    this.bits[i] = 1;
  }
  has(x, y) {
    return x >= 0 && y >= 0 && x < this.width && y < this.height && this.bits[y * this.width + x] === 1;
  }
  *points() {
    for (let i = 0; i < this.bits.length; i += 1) if (this.bits[i]) yield [i % this.width, Math.floor(i / this.width)];
  }
  // The nearest pixel of this mask to (x, y), as the larger of the two axis distances;
  // limit + 1 when none is that near.
  nearest(x, y, limit) {
    for (let d = 0; d <= limit; d += 1) {
      for (let dy = -d; dy <= d; dy += 1) {
        for (let dx = -d; dx <= d; dx += 1) {
          if (Math.max(Math.abs(dx), Math.abs(dy)) === d && this.has(x + dx, y + dy)) return d;
        }
      }
    }
    return limit + 1;
  }
  // How far the farthest pixel of this mask lies from the other mask (limit + 1 when
  // farther than limit), and where.
  farthestFrom(other, limit = 8) {
    let worst = { distance: 0, at: null };
    for (const [x, y] of this.points()) {
      const d = other.nearest(x, y, limit);
      if (d > worst.distance) worst = { distance: d, at: [x, y] };
    }
    return this.count === 0 || other.count === 0 ? { distance: this.count === other.count ? 0 : Infinity, at: null } : worst;
  }
  boundingBox() {
    let box = null;
    for (const [x, y] of this.points()) {
      if (!box) box = { left: x, top: y, right: x, bottom: y };
      box.left = Math.min(box.left, x);
      box.top = Math.min(box.top, y);
      box.right = Math.max(box.right, x);
      box.bottom = Math.max(box.bottom, y);
    }
    return box;
  }
}

// The nearest of the named colours to a pixel: what an anti-aliased pixel mostly is.
function classify(pixel, palette) {
  let best = null;
  let bestDistance = Infinity;
  for (const [name, colour] of Object.entries(palette)) {
    const d = distance2(pixel, colour);
    if (d < bestDistance) [best, bestDistance] = [name, d];
  }
  return best;
}

// How much of a colour an anti-aliased pixel carries, 0 to 1: its share of the colour's
// own hue, the grey it is mixed with (the background, black ink, grey text) left out.
function shareOf(pixel, colour) {
  const mean = (c) => (c[0] + c[1] + c[2]) / 3;
  const hue = colour.map((v) => v - mean(colour));
  const own = pixel.slice(0, 3).map((v) => v - mean(pixel));
  const norm = hue[0] ** 2 + hue[1] ** 2 + hue[2] ** 2;
  return norm === 0 ? 0 : (own[0] * hue[0] + own[1] * hue[1] + own[2] * hue[2]) / norm;
}

// Where a label's text starts: GDI's TextOutW puts its top-left corner there.
export const labelOrigin = (glyph) => [glyph.x + 11, glyph.y];

// The label's ink in a picture, measured from its origin: the box of its ink (pixels
// darker than the middle grey) and the centre of its ink, each pixel weighed by how dark it is.
// The box's edges move a pixel when an anti-aliased pixel crosses the middle grey, the
// centre only as far as the letters do: a label drawn 1 px lower has its centre 1 px
// lower, whatever the engine's anti-aliasing. whole: the label's region lies within the
// picture, so none of its ink is cut off.
export function labelInk(picture, glyph, background = backgroundOf(picture)) {
  const region = regionsOf(glyph, picture.width, picture.height).label;
  const whole = region.left === glyph.x + 11 && region.top === glyph.y - 3 && region.right === glyph.x + 80 && region.bottom === glyph.y + 18;
  const [originX, originY] = labelOrigin(glyph);
  let box = null;
  let weight = 0;
  let sumX = 0;
  let sumY = 0;
  for (const [x, y] of pixelsOfBox(region)) {
    const pixel = picture.rawAt(x, y);
    // Grey only: a spoke crossing the region is no ink of the label.
    if (Math.max(...pixel.slice(0, 3)) - Math.min(...pixel.slice(0, 3)) > 16) continue;
    const dark = 1 - (pixel[0] + pixel[1] + pixel[2]) / (3 * 255);
    weight += dark;
    sumX += dark * (x - originX);
    sumY += dark * (y - originY);
    if (dark < 0.5) continue;
    const [dx, dy] = [x - originX, y - originY];
    box ??= { left: dx, top: dy, right: dx, bottom: dy };
    box.left = Math.min(box.left, dx);
    box.top = Math.min(box.top, dy);
    box.right = Math.max(box.right, dx);
    box.bottom = Math.max(box.bottom, dy);
  }
  const round = (v) => Math.round(v * 100) / 100;
  return { whole, box, centre: weight > 0 ? [round(sumX / weight), round(sumY / weight)] : null };
}

// The regions each glyph owns: its outline's box and its label's.
function regionsOf(glyph, width, height) {
  const clip = (box) => ({
    left: Math.max(0, box.left),
    top: Math.max(0, box.top),
    right: Math.min(width - 1, box.right),
    bottom: Math.min(height - 1, box.bottom),
  });
  return {
    outline: clip({ left: glyph.x - 11, top: glyph.y - 11, right: glyph.x + 10, bottom: glyph.y + 11 }),
    label: clip({ left: glyph.x + 11, top: glyph.y - 3, right: glyph.x + 80, bottom: glyph.y + 18 }),
  };
}

const inside = (box, x, y) => x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
const overlap = (a, b) => a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;

function* pixelsOfBox(box) {
  for (let y = box.top; y <= box.bottom; y += 1) for (let x = box.left; x <= box.right; x += 1) yield [x, y];
}

// The spokes' angles as the fan adds them up: from its phase, by repeated addition, while
// not past the phase plus a full turn.
function spokeAngles(phase) {
  const angles = [];
  for (let angle = phase; angle <= phase + fanLimit; angle += spokeStep) angles.push(angle);
  return angles;
}

// The regions no two glyphs may share, for the comparison to tell their pixels apart.
export function overlappingRegions(world, width, height) {
  const boxes = world.flatMap((glyph, i) => {
    const regions = regionsOf(glyph, width, height);
    const own = [
      { name: `${glyph.kind} ${i} outline`, box: regions.outline },
      { name: `${glyph.kind} ${i} label`, box: regions.label },
    ];
    return own.filter(({ box }) => box.left <= box.right && box.top <= box.bottom);
  });
  const clashes = [];
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      if (overlap(boxes[i].box, boxes[j].box)) clashes.push(`${boxes[i].name} / ${boxes[j].name}`);
    }
  }
  return clashes;
}

export function comparePictures(gdi, canvas, world) {
  const { width, height } = gdi;
  const background = backgroundOf(gdi);
  const black = [0, 0, 0];
  const report = { background, glyphs: [], spokes: [], stray: null };
  const owned = world.map((glyph) => regionsOf(glyph, width, height));
  // The fans' spokes, which may cross a label: no ink of it.
  const rayColours = Object.fromEntries(world.filter((glyph) => glyph.rays).map((glyph, i) => [`rays ${i}`, glyph.rays.colour]));

  for (const [index, glyph] of world.entries()) {
    const { outline: box, label: labelBox } = owned[index];
    const fill = glyph.fill;
    const palette = { background, black, fill };
    const gdiFill = new Mask(width, height);
    const canvasFill = new Mask(width, height);
    const gdiEdge = new Mask(width, height);
    const canvasEdge = new Mask(width, height);
    for (const [x, y] of pixelsOfBox(box)) {
      const g = gdi.rawAt(x, y);
      const c = canvas.rawAt(x, y);
      if (same(g, fill)) gdiFill.add(x, y);
      if (same(c, fill)) canvasFill.add(x, y);
      if (same(g, black)) gdiEdge.add(x, y);
      if (classify(c, palette) === 'black') canvasEdge.add(x, y);
    }
    // The interior: GDI's fill pixels all of whose neighbours are fill too.
    let interior = 0;
    const interiorMisses = [];
    for (const [x, y] of gdiFill.points()) {
      let whole = true;
      for (let dy = -1; dy <= 1 && whole; dy += 1) for (let dx = -1; dx <= 1 && whole; dx += 1) whole = gdiFill.has(x + dx, y + dy) || !inside(box, x + dx, y + dy);
      if (!whole) continue;
      interior += 1;
      if (!canvasFill.has(x, y)) interiorMisses.push([x, y, canvas.rawAt(x, y).slice(0, 3)]);
    }
    let fillBeyond = 0;
    for (const [x, y] of canvasFill.points()) if (!gdiFill.has(x, y)) fillBeyond += 1;
    let fillShared = 0;
    for (const [x, y] of gdiFill.points()) if (canvasFill.has(x, y)) fillShared += 1;

    const palette2 = { background, black, ...rayColours };
    const gdiInk = new Mask(width, height);
    const canvasInk = new Mask(width, height);
    for (const [x, y] of pixelsOfBox(labelBox)) {
      if (same(gdi.rawAt(x, y), black)) gdiInk.add(x, y);
      if (classify(canvas.rawAt(x, y), palette2) === 'black') canvasInk.add(x, y);
    }
    const gdiLabel = gdiInk.boundingBox();
    const canvasLabel = canvasInk.boundingBox();
    report.glyphs.push({
      kind: glyph.kind,
      x: glyph.x,
      y: glyph.y,
      interior: { compared: interior, misses: interiorMisses, gdiFill: gdiFill.count, canvasFill: canvasFill.count, shared: fillShared, canvasFillBeyond: fillBeyond },
      outline: {
        gdiPixels: gdiEdge.count,
        canvasPixels: canvasEdge.count,
        gdiToCanvas: gdiEdge.farthestFrom(canvasEdge),
        canvasToGdi: canvasEdge.farthestFrom(gdiEdge),
      },
      label: {
        gdiPixels: gdiInk.count,
        canvasPixels: canvasInk.count,
        gdiBox: gdiLabel,
        canvasBox: canvasLabel,
        gdiToCanvas: gdiInk.farthestFrom(canvasInk),
        canvasToGdi: canvasInk.farthestFrom(gdiInk),
        edges:
          gdiLabel && canvasLabel
            ? {
                left: canvasLabel.left - gdiLabel.left,
                top: canvasLabel.top - gdiLabel.top,
                right: canvasLabel.right - gdiLabel.right,
                bottom: canvasLabel.bottom - gdiLabel.bottom,
              }
            : null,
      },
    });
  }

  // The fan: each ray pixel belongs to the spoke whose angle is nearest its own; a
  // spoke's ends are its pixels nearest to and farthest from the centre.
  for (const [index, glyph] of world.entries()) {
    if (!glyph.rays) continue;
    // Other glyphs may lie within the fan's reach; their pixels are theirs.
    const others = owned.filter((_, i) => i !== index).flatMap((r) => [r.outline, r.label]);
    const angles = spokeAngles(glyph.rays.phase);
    const rays = glyph.rays.colour;
    const spokes = angles.map((angle) => ({ angle, gdi: [], canvas: [] }));
    const nearestSpoke = (x, y) => {
      const a = Math.atan2(y - glyph.y, x - glyph.x);
      let best = 0;
      let bestGap = Infinity;
      for (const [k, angle] of angles.entries()) {
        const gap = Math.abs(Math.atan2(Math.sin(a - angle), Math.cos(a - angle)));
        if (gap < bestGap) [best, bestGap] = [k, gap];
      }
      return best;
    };
    const ring = { left: glyph.x - 125, top: glyph.y - 125, right: glyph.x + 125, bottom: glyph.y + 125 };
    for (const [x, y] of pixelsOfBox({ left: Math.max(0, ring.left), top: Math.max(0, ring.top), right: Math.min(width - 1, ring.right), bottom: Math.min(height - 1, ring.bottom) })) {
      const r = Math.hypot(x - glyph.x, y - glyph.y);
      if (r < 20 || r > 130 || others.some((box) => inside(box, x, y))) continue;
      const share = shareOf(canvas.rawAt(x, y), rays);
      const spoke = spokes[nearestSpoke(x, y)];
      if (same(gdi.rawAt(x, y), rays)) spoke.gdi.push([x, y, r]);
      if (share >= 0.5) spoke.canvas.push([x, y, r]);
      if (share > 0) (spoke.shares ??= []).push([x, y, Math.min(1, share)]);
    }
    const ends = (pixels) => {
      if (pixels.length === 0) return null;
      const byRadius = [...pixels].sort((a, b) => a[2] - b[2]);
      return { inner: byRadius[0].slice(0, 2), outer: byRadius.at(-1).slice(0, 2) };
    };
    const apart = (a, b) => Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]));
    // Where a spoke's ink lies across it and along it, from the fan's centre: its pixels'
    // mean offsets, each pixel weighed by its share of the rays' colour (GDI's all 1).
    const lie = (pixels, angle) => {
      let weight = 0;
      let across = 0;
      let along = 0;
      for (const [x, y, w] of pixels) {
        const [dx, dy] = [x - glyph.x, y - glyph.y];
        weight += w;
        across += w * (-dx * Math.sin(angle) + dy * Math.cos(angle));
        along += w * (dx * Math.cos(angle) + dy * Math.sin(angle));
      }
      return weight > 0 ? { across: across / weight, along: along / weight } : null;
    };
    for (const [k, spoke] of spokes.entries()) {
      const g = ends(spoke.gdi);
      const c = ends(spoke.canvas);
      const gl = lie(spoke.gdi.map(([x, y]) => [x, y, 1]), spoke.angle);
      const cl = lie(spoke.shares ?? [], spoke.angle);
      report.spokes.push({
        spoke: k,
        angle: spoke.angle,
        gdiPixels: spoke.gdi.length,
        canvasPixels: spoke.canvas.length,
        gdi: g,
        canvas: c,
        inner: g && c ? apart(g.inner, c.inner) : Infinity,
        outer: g && c ? apart(g.outer, c.outer) : Infinity,
        across: gl && cl ? cl.across - gl.across : Infinity,
        along: gl && cl ? cl.along - gl.along : Infinity,
      });
    }
  }

  // Everything else drawn, in either picture, must lie within 2 px of something drawn in
  // the other: no glyph or spoke of its own. The labels, drawn in two fonts, are
  // measured above.
  const labels = owned.map((regions) => regions.label);
  const drawn = (picture) => {
    const mask = new Mask(width, height);
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        if (distance2(picture.rawAt(x, y), background) > 60 * 60 && !labels.some((box) => inside(box, x, y))) mask.add(x, y);
      }
    }
    return mask;
  };
  const gdiDrawn = drawn(gdi);
  const canvasDrawn = drawn(canvas);
  const strays = (from, to) => {
    const found = [];
    for (const [x, y] of from.points()) if (to.nearest(x, y, 2) > 2) found.push([x, y]);
    return found;
  };
  report.stray = { gdiDrawn: gdiDrawn.count, canvasDrawn: canvasDrawn.count, canvasOnly: strays(canvasDrawn, gdiDrawn), gdiOnly: strays(gdiDrawn, canvasDrawn) };
  return report;
}
