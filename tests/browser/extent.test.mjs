// The world's extent is the canvas's size: glyphs wrap at each visible edge of a canvas
// wider than the program's first 1000 by 600, follow the canvas when the browser window
// is made smaller, and a canvas of no height and back again stops nothing.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, patience, poll } from './support/glimwax.mjs';
import { angleBetween, expectGlyph, waitForGlyph } from './support/glyphs.mjs';

const viewport = { width: 1200, height: 720 };

// Where a glyph's fill is over the next while, a picture at a time (of the whole canvas,
// or of the CSS box given), until seen(samples, times) says enough; each sample its
// centre, or null while it cannot be seen, and each time when it was taken (ms).
async function watch(glimwax, fill, seen, what, box = null) {
  const samples = [];
  const times = [];
  return poll(what, patience, async () => {
    samples.push((await glimwax.picture(box)).locate(fill, box));
    times.push(Date.now());
    return seen(samples, times);
  }, { interval: 0, then: () => `seen: ${JSON.stringify(samples.map((s) => s && [Math.round(s.x), Math.round(s.y)]))}` });
}

// Each edge: the heading that crosses it, the axis, where to release, and what crossing
// means for the centre of the glyph's fill; and at twice the pixel density, where the
// backing store is twice the canvas's size and the extent still the canvas's.
const edges = [
  { edge: 'right', heading: 90, axis: 'x', start: ({ width, height }) => [width - 25, Math.round(height / 2)] },
  { edge: 'left', heading: 270, axis: 'x', start: ({ height }) => [25, Math.round(height / 2)] },
  { edge: 'bottom', heading: 180, axis: 'y', start: ({ width, height }) => [Math.round(width / 2), height - 25] },
  { edge: 'top', heading: 0, axis: 'y', start: ({ width }) => [Math.round(width / 2), 25] },
  { edge: 'right', heading: 90, axis: 'x', start: ({ width, height }) => [width - 25, Math.round(height / 2)], deviceScaleFactor: 2 },
];

for (const { edge, heading, axis, start, deviceScaleFactor = 1 } of edges) {
  const seed = findSeed((w) => {
    const g = w.release(0, 0);
    return g.speed >= 40 && angleBetween(g.heading, heading) <= 8 && distinct(g.fill);
  });
  const ratio = deviceScaleFactor === 1 ? '' : ` (device pixel ratio ${deviceScaleFactor})`;
  pageTest(`a glyph that crosses the ${edge} edge comes back in at the opposite one${ratio}`, { seed, viewport, deviceScaleFactor }, async (glimwax) => {
    const box = await glimwax.canvasBox();
    const size = axis === 'x' ? box.width : box.height;
    assert.ok(size > (axis === 'x' ? 1000 : 600), 'the canvas is no bigger than the first extent');
    const [x, y] = start(box);
    const glyph = new ExpectedWorld(seed).release(x, y);
    await glimwax.click(x, y);
    await waitForGlyph(glimwax, glyph.fill, x, y);
    const forward = heading === 90 || heading === 180;
    const near = (s, side) => s && (side === 'far' ? s[axis] >= size - 15 : s[axis] <= 14);
    // Up to the edge it goes towards, then straight in at the other, with nothing between:
    // no farther than from one edge's band to the other's (29 px) at its speed, at once.
    // Only the band it travels along is watched: its heading is within 8 degrees of the
    // axis, and it goes less than 100 px.
    const [to, from] = forward ? ['far', 'near'] : ['near', 'far'];
    const band = axis === 'x' ? { left: 0, top: y - 40, right: box.width, bottom: y + 41 } : { left: x - 40, top: 0, right: x + 41, bottom: box.height };
    await watch(
      glimwax,
      glyph.fill,
      (samples, times) => {
        const reached = samples.findIndex((s) => near(s, to));
        if (reached < 0) return null;
        const back = samples.findIndex((s, i) => i > reached && near(s, from));
        if (back < 0) return null;
        const between = samples.slice(reached, back).filter((s) => s && !near(s, to) && !near(s, from));
        assert.deepEqual(between, [], 'the glyph was seen away from both edges while it wrapped');
        const left = samples.findLastIndex((s, i) => i < back && near(s, to));
        const gone = times[back] - times[left];
        assert.ok(gone <= 2000 + (29 * 1000) / glyph.speed, `the glyph took ${gone} ms from the ${edge} edge to the other, at ${glyph.speed} px/s`);
        return true;
      },
      `the glyph to reach the ${edge} edge and come back in at the other`,
      band,
    );
  });
}

// At rest at (900, 500), a glyph folds into a canvas of 600 by 382 at its next step:
// (900 + 600) mod 600 = 300 and (500 + 382) mod 382 = 118.
const restingSeed = findSeed((w) => {
  const g = w.release(0, 0);
  return g.speed === 0 && distinct(g.fill);
});

pageTest('a glyph beyond the canvas of a smaller window is brought back inside at its next step', { seed: restingSeed, viewport }, async (glimwax) => {
  const glyph = new ExpectedWorld(restingSeed).release(900, 500);
  await glimwax.click(900, 500);
  await waitForGlyph(glimwax, glyph.fill, 900, 500);
  expectGlyph(await glimwax.picture(), glyph, 900, 500);
  await glimwax.resize(600, 400);
  const box = await glimwax.canvasBox();
  assert.deepEqual([box.width, box.height], [600, 400 - box.y]);
  const [x, y] = [(900 + box.width) % box.width, (500 + box.height) % box.height];
  await waitForGlyph(glimwax, glyph.fill, x, y, 3, `the glyph folded to (${x}, ${y})`);
  expectGlyph(await glimwax.picture(), glyph, x, y, box);
});

const rightwards = findSeed((w) => {
  const g = w.release(0, 0);
  return g.speed >= 40 && angleBetween(g.heading, 90) <= 8 && distinct(g.fill);
});

pageTest('made narrower, the window moves the edge the glyphs wrap at', { seed: rightwards, viewport }, async (glimwax) => {
  const glyph = new ExpectedWorld(rightwards).release(420, 300);
  await glimwax.click(420, 300);
  await waitForGlyph(glimwax, glyph.fill, 420, 300);
  await glimwax.resize(500, 720);
  const width = (await glimwax.canvasBox()).width;
  await watch(
    glimwax,
    glyph.fill,
    (samples) => {
      const reached = samples.findIndex((s) => s && s.x >= width - 15);
      return reached >= 0 && samples.slice(reached).some((s) => s && s.x <= 14);
    },
    `the glyph to wrap at the new right edge, ${width}`,
    { left: 0, top: 260, right: width, bottom: 341 },
  );
});

// No height at all, as a window made as small as it goes: the world keeps its extent
// (motion divides by it), goes on ticking, and has its glyph back in view afterwards.
pageTest('a canvas of no height and back stops nothing and loses nothing', { seed: findSeed((w) => { const g = w.release(0, 0); return g.speed >= 20 && distinct(g.fill); }), viewport }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const glyph = world.release(600, 350);
  await glimwax.click(600, 350);
  await waitForGlyph(glimwax, glyph.fill, 600, 350);
  const menu = await glimwax.boxOf(ids.menubar);
  await glimwax.resize(viewport.width, Math.ceil(menu.height));
  assert.equal((await glimwax.element(ids.canvas)).height, 0, 'the canvas still has a height');
  await new Promise((resolved) => setTimeout(resolved, 600));
  await glimwax.resize(viewport.width, viewport.height);
  const box = await glimwax.canvasBox();
  // The canvas grown back shows the world at the page's next paint, on a busy machine
  // not at once.
  const at = await glimwax.waitForPicture((p) => p.locate(glyph.fill), 'the glyph back in view: it is gone');
  assert.ok(at.x >= 0 && at.x < box.width && at.y >= 0 && at.y < box.height);
  // Still ticking: it moves on, and a click still releases.
  await glimwax.waitForPicture((p) => {
    const now = p.locate(glyph.fill);
    return now && Math.hypot(now.x - at.x, now.y - at.y) >= 3;
  }, 'the glyph to move on');
  const next = world.release(200, 200);
  await glimwax.click(200, 200);
  await waitForGlyph(glimwax, next.fill, 200, 200);
});
