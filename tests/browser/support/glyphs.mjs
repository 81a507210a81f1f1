// Glyphs as the canvas shows them: each kind's pixels that are fill, background or black
// edge, from its outline, and the waits that find a glyph by its fill colour.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { distinct, findSeed } from './draws.mjs';
import { around, sameColour, white } from './pixels.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// Offsets from a glyph's position that must show its fill (inside), the background
// (outside) or its black edge (edge), each kind's, as tests/support/glyph_probes.inc
// gives them for both pictures and for the canvas's.
export const shapes = {};
const probes = fs.readFileSync(path.join(sourceDir, 'tests/support/glyph_probes.inc'), 'utf8');
for (const [, kind, what, pictures, offsets] of probes.matchAll(/^GLYPH_PROBES\((\w+), (\w+), (\w+), (.*)\)$/gm)) {
  if (pictures === 'gdi') continue;
  shapes[kind] ??= { inside: [], outside: [], edge: [] };
  shapes[kind][what].push(...[...offsets.matchAll(/\{(-?\d+), (-?\d+)\}/g)].map(([, dx, dy]) => [Number(dx), Number(dy)]));
}
assert.equal(Object.keys(shapes).length, 6, 'tests/support/glyph_probes.inc gives the probes of six kinds');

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

// The box of the pixels of columns left to right and rows top to bottom (inclusive) that
// inked(column, row) takes, with their number; null if none.
export function inkBox(left, top, right, bottom, inked) {
  let box = null;
  for (let row = top; row <= bottom; row += 1) {
    for (let column = left; column <= right; column += 1) {
      if (!inked(column, row)) continue;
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

// The label's ink right of a glyph at (x, y): its box in CSS px, or null if none.
export function labelInk(picture, x, y) {
  return inkBox(x + 11, y - 3, x + 80, y + 18, (column, row) => isInk(picture.at(column, row)));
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
