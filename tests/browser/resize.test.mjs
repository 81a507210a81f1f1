// A window made smaller and larger again is painted at its new size at once, as Windows
// paints a window's new client area: whether the world ticks or an open menu or the About
// box holds it, and whether the page came from a server or was opened from disk. A
// picture left at the old size is shown squeezed into the new box or cut off by it.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, patience, poll } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';
import { around } from './support/pixels.mjs';

// A glyph at rest, which stays where it was released whatever holds the world.
const seed = findSeed((w) => {
  const glyph = w.release(0, 0);
  return glyph.speed === 0 && distinct(glyph.fill);
});
const at = { x: 200, y: 150 };
const viewport = { width: 1016, height: 659 };
const sizes = [{ width: 640, height: 420 }, viewport];

const holds = {
  'the world ticking': { hold: async () => {}, held: async () => true },
  'a menu open': {
    hold: async (glimwax) => {
      await glimwax.openMenu('File');
    },
    held: (glimwax) => glimwax.isShown(ids.fileItems),
  },
  'the About box open': {
    hold: async (glimwax) => {
      await glimwax.press('Alt+Slash');
      await glimwax.waitFor(`${ids.aboutBox}[open]`);
    },
    held: (glimwax) => glimwax.isShown(`${ids.aboutBox}[open]`),
  },
};

// The canvas's backing store against its box now, in device pixels.
const canvasSizes = (selector) => {
  const canvas = document.querySelector(selector);
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  return { store: [canvas.width, canvas.height], box: [Math.round(box.width * ratio), Math.round(box.height * ratio)], window: [innerWidth, innerHeight] };
};

// Waits until the canvas's picture is of its box, pixel for pixel, with the glyph where it
// was (its fill's centre at before) and the whole of it painted; fails saying what the
// canvas shows instead.
async function waitForPaintAtSize(glimwax, fill, before, size) {
  let sizes;
  return poll(`the ${size.width} x ${size.height} window's canvas to be painted at its size`, patience, async () => {
    sizes = await glimwax.evaluate(canvasSizes, ids.canvas);
    const fits = sizes.window[0] === size.width && sizes.window[1] === size.height && sizes.store[0] === sizes.box[0] && sizes.store[1] === sizes.box[1];
    if (!fits) return null;
    const picture = await glimwax.picture();
    const corner = picture.rawAt(picture.width - 1, picture.height - 1);
    const glyph = picture.locate(fill, around(before.x, before.y, 25));
    return glyph && Math.hypot(glyph.x - before.x, glyph.y - before.y) <= 0.5 && corner[3] === 255 ? picture : null;
  }, { then: () => `its picture is ${sizes.store.join(' x ')} device px in a box of ${sizes.box.join(' x ')}` });
}

for (const from of ['a server', 'disk']) {
  for (const [with_, { hold, held }] of Object.entries(holds)) {
    pageTest(`opened from ${from}, with ${with_}, a window made smaller and larger again is painted at each size at once`, { seed, viewport, ...(from === 'disk' ? { from: 'disk' } : {}) }, async (glimwax) => {
      assert.equal(new URL(await glimwax.location()).protocol, from === 'disk' ? 'file:' : 'http:');
      const { fill } = new ExpectedWorld(seed).release(at.x, at.y);
      await glimwax.click(at.x, at.y);
      const before = await waitForGlyph(glimwax, fill, at.x, at.y);
      await hold(glimwax);
      for (const size of sizes) {
        await glimwax.resize(size.width, size.height);
        await waitForPaintAtSize(glimwax, fill, before, size);
        assert.ok(await held(glimwax), `the hold ended with the resize to ${size.width} x ${size.height}`);
      }
    });
  }
}
