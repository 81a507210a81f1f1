// The labels come from images the page fills once from its own letters' outlines, at the
// device pixels of the ratio it paints at: drawn at whole device pixels, every label of
// a kind is the same pixels wherever it lies; at a new ratio the images are made anew, at
// that ratio's size; and after the canvases' contexts were lost, anew again, since a lost
// context takes every canvas's pixels with it.
//
// The ratio is the page's window.devicePixelRatio, made settable by a preload (as a
// screen of another density would give it): every engine can do that, where only
// Chromium's driver emulates a ratio.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { inkBox, waitForGlyph } from './support/glyphs.mjs';
import { labelInk as expectedInk } from './support/labels.mjs';

// Two releases at rest, of one kind without a fan (whose spokes would cross a label), in
// colours apart.
const seed = findSeed((w) => {
  const [first, second] = [w.release(0, 0), w.release(0, 0)];
  return first.speed === 0 && second.speed === 0 && first.kind === second.kind && first.kind !== 'Brimto' && distinct(first.fill) && distinct(second.fill, [first.fill]);
});

function settableRatio() {
  let ratio = window.devicePixelRatio;
  Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => ratio });
  // A new ratio with no new size: the page is told by the one event it hears for it.
  Object.defineProperty(window, 'glimwaxSetRatio', {
    value: (to) => {
      ratio = to;
      window.dispatchEvent(new Event('resize'));
    },
  });
}

// Every canvas the page makes besides its own, so that a test can take their pixels as a
// lost context takes them.
function noteCanvases() {
  const made = [];
  const create = Document.prototype.createElement;
  Document.prototype.createElement = function (name, ...rest) {
    const element = create.call(this, name, ...rest);
    if (String(name).toLowerCase() === 'canvas') made.push(element);
    return element;
  };
  Object.defineProperty(window, 'glimwaxMadeCanvases', { value: made });
}

const options = { seed, preloads: [settableRatio, noteCanvases] };

async function setRatio(glimwax, ratio) {
  await glimwax.evaluate((r) => window.glimwaxSetRatio(r), ratio);
  await glimwax.waitUntil(
    ({ selector, r }) => {
      const canvas = document.querySelector(selector);
      return canvas.width === Math.round(canvas.getBoundingClientRect().width * r);
    },
    { selector: ids.canvas, r: ratio },
    `the backing store at a ratio of ${ratio}`,
  );
}

// The label's ink right of a glyph at (x, y) CSS px: the box of its dark grey pixels in
// device pixels, and how many there are. Grey only, and from 2 px beyond the label's
// origin: the glyph's own black edge ends a pixel before it.
function inkOf(picture, x, y) {
  const s = picture.scale;
  const grey = (column, row) => {
    const [r, g, b] = picture.rawAt(column, row);
    return Math.max(r, g, b) - Math.min(r, g, b) <= 16 && r + g + b <= 3 * 128;
  };
  return inkBox(Math.floor((x + 13) * s), Math.floor((y - 2) * s), Math.ceil((x + 80) * s) - 1, Math.ceil((y + 18) * s) - 1, grey);
}

// Releases the two glyphs of the seed by clicks, and waits until both are drawn.
async function releaseBoth(glimwax, points) {
  const world = new ExpectedWorld(seed);
  const glyphs = points.map((point) => ({ ...world.release(...point), at: point }));
  for (const glyph of glyphs) {
    await glimwax.click(...glyph.at);
    await waitForGlyph(glimwax, glyph.fill, ...glyph.at);
  }
  return glyphs;
}

pageTest('at a ratio of 1.5 every label of a kind is the same device pixels wherever it lies: drawn at whole device pixels', options, async (glimwax) => {
  await setRatio(glimwax, 1.5);
  // The first label's origin falls half-way through a device pixel, the second's on one.
  const [a, b] = await releaseBoth(glimwax, [[200, 100], [401, 301]]);
  const picture = await glimwax.picture();
  assert.equal(picture.scale, 1.5);
  const s = picture.scale;
  // The first label's letters, from 2 px beyond its origin: a window of device pixels.
  const left = Math.floor((a.at[0] + 13) * s);
  const top = Math.floor((a.at[1] - 1) * s);
  const [width, height] = [Math.round(26 * s), Math.round(15 * s)];
  let inked = 0;
  for (let y = top; y < top + height; y += 1) for (let x = left; x < left + width; x += 1) inked += picture.rawAt(x, y)[0] < 128 ? 1 : 0;
  assert.ok(inked > 30, `the ${a.kind} label at (${a.at}) shows ${inked} dark device pixels in its window: no label to compare`);
  // The second label is the first moved by whole device pixels: the shift nearest the
  // glyphs' distance that matches best.
  const [nominalX, nominalY] = [(b.at[0] - a.at[0]) * s, (b.at[1] - a.at[1]) * s];
  let best = null;
  for (let dy = Math.floor(nominalY) - 1; dy <= Math.ceil(nominalY) + 1; dy += 1) {
    for (let dx = Math.floor(nominalX) - 1; dx <= Math.ceil(nominalX) + 1; dx += 1) {
      let most = 0;
      for (let y = top; y < top + height; y += 1) {
        for (let x = left; x < left + width; x += 1) {
          const [p, q] = [picture.rawAt(x, y), picture.rawAt(x + dx, y + dy)];
          for (let k = 0; k < 3; k += 1) most = Math.max(most, Math.abs(p[k] - q[k]));
        }
      }
      if (!best || most < best.most) best = { dx, dy, most };
    }
  }
  assert.ok(best.most <= 2, `the ${a.kind} labels at (${a.at}) and (${b.at}) are not the same device pixels at any whole shift: ${best.most} of 255 apart at best (at ${best.dx}, ${best.dy}): a label drawn between device pixels is resampled`);
});

// The ink's width and height at each ratio against the page's face's at 1
// (support/labels.mjs): the same label, scaled, within 2 device pixels.
for (const [from, to] of [[1, 2], [2, 1.25]]) {
  pageTest(`from a ratio of ${from} to ${to} the labels are made anew at the new ratio's size`, options, async (glimwax) => {
    if (from !== 1) await setRatio(glimwax, from);
    const [a] = await releaseBoth(glimwax, [[300, 200]]);
    const expected = expectedInk[a.kind].box;
    const extent = ([left, top, right, bottom]) => [right - left + 1, bottom - top + 1];
    // Measured from 2 px beyond the origin, where the ink of a label whose box starts at 0
    // or 1 is cut: so the width is the box's from there.
    const [width, height] = [expected[2] - Math.max(expected[0], 2) + 1, extent(expected)[1]];
    for (const ratio of [from, to]) {
      if (ratio !== from) await setRatio(glimwax, ratio);
      const ink = inkOf(await glimwax.picture(), ...a.at);
      assert.ok(ink, `no ${a.kind} label at a ratio of ${ratio}`);
      const seen = [ink.right - ink.left + 1, ink.bottom - ink.top + 1];
      const want = [width * ratio, height * ratio];
      assert.ok(
        Math.abs(seen[0] - want[0]) <= 2 && Math.abs(seen[1] - want[1]) <= 2,
        `at a ratio of ${ratio} (after ${from}) the ${a.kind} label's ink is ${seen.join(' x ')} device pixels, not about ${want.join(' x ')}: drawn from images of another ratio`,
      );
    }
  });
}

pageTest('after the canvases\' contexts were lost and given back, the labels are drawn again', options, async (glimwax) => {
  const [a] = await releaseBoth(glimwax, [[300, 200]]);
  const before = inkOf(await glimwax.picture(), ...a.at);
  assert.ok(before, `no ${a.kind} label before the loss`);
  // In one task, so that no paint comes between: the page's canvas and every canvas the
  // page made lose their pixels, as a lost context takes them all.
  const made = await glimwax.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    canvas.dispatchEvent(new Event('contextlost', { cancelable: true }));
    for (const each of [canvas, ...window.glimwaxMadeCanvases]) {
      const width = each.width;
      each.width = 0;
      each.width = width;
    }
    return window.glimwaxMadeCanvases.length;
  }, ids.canvas);
  await glimwax.restoreCanvasContext();
  const after = await glimwax.waitForPicture((p) => (p.at(0, 0)[3] === 255 && p.locate(a.fill) ? p : null), 'the picture painted again after the context came back');
  const ink = inkOf(after, ...a.at);
  assert.ok(ink && Math.abs(ink.pixels - before.pixels) <= 2, `after the loss the ${a.kind} label shows ${ink?.pixels ?? 0} dark pixels, where it showed ${before.pixels} (the page had made ${made} canvases of its own, which the loss emptied)`);
});
