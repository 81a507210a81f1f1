// Glyphs as the canvas shows them: each kind's pixels that are fill, background or black
// edge, from its outline, and the waits that find a glyph by its fill colour.
import assert from 'node:assert/strict';

import { distinct, findSeed } from './draws.mjs';
import { around, sameColour, white } from './pixels.mjs';

// Offsets from a glyph's position, each at least 2 px from any edge of the outline (so
// anti-aliasing leaves them alone) or on an edge along a pixel row or column (which the
// canvas strokes as crisply as GDI).
export const shapes = {
  Toskel: {
    inside: [[0, 0], [0, 4], [-7, 8], [7, 8]],
    outside: [[0, 8], [-8, -5], [8, -5], [0, 13]],
    edge: [[8, 10], [-8, 10], [0, 6]],
  },
  Brimto: {
    inside: [[0, 0], [-7, -7], [-7, 7], [7, 0]],
    outside: [[8, -9], [8, 9], [-13, 0], [0, -13]],
    edge: [[-10, 0], [-5, -10], [10, 0], [-5, 10]],
  },
  Vunsel: {
    inside: [[-8, 0], [-3, 0], [0, -8], [0, 8], [5, -8], [5, 8]],
    outside: [[5, -4], [5, 0], [5, 4], [2, 0], [-3, -4], [-3, 4]],
    edge: [[-10, 0], [0, -10], [10, -8], [2, -6], [-6, -4]],
  },
  Gorple: {
    inside: [[-8, 0], [8, 0], [0, -3], [-7, -8]],
    outside: [[0, -8], [0, 5], [2, 7], [-13, 0]],
    edge: [[-10, 0], [10, 0], [-8, -10], [-8, 10]],
  },
  Wembra: {
    inside: [[-8, 0], [8, 0], [0, 0], [-7, -8], [7, 8]],
    outside: [[2, -7], [-2, 7], [-13, 0]],
    edge: [[-10, 0], [10, 0], [-8, -10], [8, -10]],
  },
  Strovi: {
    inside: [[0, -4], [-8, 6], [-8, -8], [8, -4]],
    outside: [[2, 6], [8, 8], [-13, 0]],
    edge: [[-10, 0], [0, -10], [10, -4], [0, 2], [-6, 6], [-8, 10]],
  },
};

// A seed whose first release moves (30 px/s or more) in a colour of its own, and whose
// second is drawn in another: a glyph to watch while the world is held, and the one the
// click after the hold must release, with nothing drawn between (a click taken while the
// world was held, or a scatter, would have drawn it, or a heading, first).
let heldSeed = null;
export function watchedSeed() {
  heldSeed ??= findSeed((w) => {
    const [moving, next] = [w.release(0, 0), w.release(0, 0)];
    return moving.speed >= 30 && distinct(moving.fill) && distinct(next.fill, [moving.fill]);
  });
  return heldSeed;
}

// Black ink, anti-aliased or not: a pixel nearer black than the window's white.
export const isInk = (pixel) => pixel[0] + pixel[1] + pixel[2] < 3 * 128;
// Solid black, as the crisp edges are.
export const isBlack = (pixel) => Math.max(pixel[0], pixel[1], pixel[2]) < 40;

// Checks a glyph of a kind drawn at (x, y) in fill; says what it found where. Offsets
// that fall off the canvas (width by height CSS px, when given) are left out.
export function expectGlyph(picture, { kind, fill }, x, y, { width = Infinity, height = Infinity } = {}) {
  const shape = shapes[kind];
  const shown = ([dx, dy]) => x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height;
  const seen = (dx, dy) => `${kind} at (${x}, ${y}), offset (${dx}, ${dy}): ${picture.at(x + dx, y + dy).slice(0, 3)}`;
  for (const [dx, dy] of shape.inside.filter(shown)) assert.ok(sameColour(picture.at(x + dx, y + dy), fill), `fill ${fill} expected; ${seen(dx, dy)}`);
  for (const [dx, dy] of shape.outside.filter(shown)) assert.ok(sameColour(picture.at(x + dx, y + dy), white), `background expected; ${seen(dx, dy)}`);
  for (const [dx, dy] of shape.edge.filter(shown)) assert.ok(isBlack(picture.at(x + dx, y + dy)), `black edge expected; ${seen(dx, dy)}`);
}

// The label's ink right of a glyph at (x, y): its box in CSS px, or null if none.
export function labelInk(picture, x, y) {
  let box = null;
  for (let row = y - 3; row <= y + 18; row += 1) {
    for (let column = x + 11; column <= x + 80; column += 1) {
      if (!isInk(picture.at(column, row))) continue;
      box ??= { left: column, top: row, right: column, bottom: row, pixels: 0 };
      box.left = Math.min(box.left, column);
      box.top = Math.min(box.top, row);
      box.right = Math.max(box.right, column);
      box.bottom = Math.max(box.bottom, row);
      box.pixels += 1;
    }
  }
  return box;
}

// Waits until a glyph of this fill shows within radius of (x, y), and returns where.
export async function waitForGlyph(glimwax, fill, x, y, radius = 25, what = null) {
  const box = around(x, y, radius);
  return glimwax.waitForPicture((p) => p.locate(fill, box), what ?? `a glyph in ${fill} near (${x}, ${y})`, { box });
}

// Waits until no pixel of this fill is left on the canvas.
export async function waitForNoGlyph(glimwax, fill, what = null) {
  return glimwax.waitForPicture((p) => p.locate(fill) === null, what ?? `the glyph in ${fill} to go`);
}

// Follows a glyph by its fill for a while: its position (the centre of its fill pixels)
// at each picture, with the time the picture was taken by the page's clock (not when it
// reached us: on a busy machine that comes later by more at one end than the other).
export async function follow(glimwax, fill, durationMs, start = null) {
  const samples = [];
  const until = Date.now() + durationMs;
  let near = start;
  while (Date.now() < until || samples.length < 2) {
    let picture = await glimwax.picture(near ? around(near.x, near.y, 40) : null);
    let at = picture.locate(fill);
    if (!at && near) {
      picture = await glimwax.picture();
      at = picture.locate(fill);
    }
    assert.ok(at, `lost the glyph in ${fill}`);
    samples.push({ x: at.x, y: at.y, time: picture.time });
    near = at;
    await new Promise((resolved) => setTimeout(resolved, 30));
  }
  return samples;
}

// Follows several glyphs at once, each by its fill, over whole pictures: for each fill
// the samples follow() gives.
export async function followAll(glimwax, fills, durationMs) {
  const tracks = fills.map(() => []);
  const until = Date.now() + durationMs;
  while (Date.now() < until || tracks[0].length < 2) {
    const picture = await glimwax.picture();
    const { time } = picture;
    for (const [i, fill] of fills.entries()) {
      const at = picture.locate(fill);
      assert.ok(at, `lost the glyph in ${fill}`);
      tracks[i].push({ x: at.x, y: at.y, time });
    }
  }
  return tracks;
}

// The motion of a glyph seen in samples: its displacement, the time it took (ms) and
// the direction in degrees clockwise from up, as the core's headings are measured.
export function motionOf(samples) {
  const first = samples[0];
  const last = samples.at(-1);
  const dx = last.x - first.x;
  const dy = last.y - first.y;
  return {
    dx,
    dy,
    distance: Math.hypot(dx, dy),
    ms: last.time - first.time,
    heading: (Math.atan2(dx, -dy) * 180) / Math.PI,
  };
}

// The smaller angle between two headings, in degrees.
export function angleBetween(a, b) {
  const d = (((a - b) % 360) + 360) % 360;
  return Math.min(d, 360 - d);
}
