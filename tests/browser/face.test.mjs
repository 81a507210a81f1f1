// The page without its labels' face: a browser without FontFace, one that refuses the
// face's data, and one that never settles its loading. The page starts all the same,
// in time, and takes clicks; its labels are then in the machine's fonts.
import assert from 'node:assert/strict';

import { pageTest } from './support/glimwax.mjs';
import { labelInk } from './support/glyphs.mjs';
import { around, white } from './support/pixels.mjs';

const browsers = [
  { without: 'FontFace', preload: () => delete window.FontFace },
  {
    without: 'the face, its data refused',
    preload: () => {
      FontFace.prototype.load = () => Promise.reject(new DOMException('refused', 'SyntaxError'));
    },
  },
  {
    without: 'the face, its loading never settled',
    preload: () => {
      FontFace.prototype.load = () => new Promise(() => {});
    },
  },
];

for (const { without, preload } of browsers) {
  pageTest(`without ${without} the page starts, takes a click and labels the glyph`, { preloads: [preload] }, async (glimwax) => {
    // The harness has waited for the first paint; the glyph comes at the next tick.
    const [x, y] = [300, 200];
    await glimwax.click(x, y);
    await glimwax.waitForPicture((p) => p.countOther(white, around(x, y, 10)) > 30, `a glyph at (${x}, ${y})`);
    const picture = await glimwax.picture();
    const label = labelInk(picture, x, y);
    assert.ok(label && label.pixels > 15, `no label right of the glyph: ${JSON.stringify(label)}`);
    // The label's origin is x + 11; in the machine's font its ink starts up to 3 px after
    // it (the first columns of a V or a W are too faint to count as ink).
    assert.ok(label.left >= x + 11 && label.left <= x + 14, `the label starts at column ${label.left}, not from x + 11`);
  });
}
