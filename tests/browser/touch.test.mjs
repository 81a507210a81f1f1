// Touch, as on a phone: a tap releases a glyph where it lands, a finger held still for
// about half a second removes the newest, a finger that moves does neither; a touch never
// scrolls or zooms the page. Real touch events, through the browser's own input.
import assert from 'node:assert/strict';
import path from 'node:path';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pagePath, pageTest, sourceDir } from './support/glimwax.mjs';
import { angleBetween, expectGlyph, follow, motionOf, waitForGlyph, waitForNoGlyph } from './support/glyphs.mjs';
import { around } from './support/pixels.mjs';

const touch = { hasTouch: true };
// Releases apart in colour, each at rest or moving (seen to tick) as asked: 'rest',
// 'moving' or 'any'.
const seedOf = (...motions) =>
  findSeed((w) => {
    const glyphs = motions.map(() => w.release(0, 0));
    const fits = { rest: (g) => g.speed === 0, moving: (g) => g.speed >= 20, any: () => true };
    return glyphs.every((g, i) => fits[motions[i]](g) && distinct(g.fill, glyphs.slice(0, i).map((o) => o.fill)));
  });

pageTest('a tap releases a glyph where the finger lands', { ...touch, seed: seedOf('rest') }, async (glimwax) => {
  const glyph = new ExpectedWorld(glimwax.seed).release(320, 210);
  await glimwax.tap(320, 210);
  await waitForGlyph(glimwax, glyph.fill, 320, 210);
  expectGlyph(await glimwax.picture(), glyph, 320, 210);
});

// A finger's point has fractions; the glyph is released on the pixel under it, wherever
// in that pixel it lands. Two glyphs of one kind, at rest, tapped near the top-left and
// near the bottom-right corner of their pixels, lie alike about those pixels.
const sameKindSeed = findSeed((w) => {
  const [a, b] = [w.release(0, 0), w.release(0, 0)];
  return a.kind === b.kind && a.speed === 0 && b.speed === 0 && distinct(a.fill) && distinct(b.fill, [a.fill]);
});

pageTest('a tap anywhere within a pixel releases on that pixel', { ...touch, seed: sameKindSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const taps = [{ pixel: [200, 200], within: 0.1 }, { pixel: [400, 300], within: 0.9 }];
  const found = [];
  for (const { pixel: [x, y], within } of taps) {
    const glyph = world.release(x, y);
    await glimwax.tapPoint(x + within, y + within);
    const fill = await waitForGlyph(glimwax, glyph.fill, x, y);
    found.push({ left: fill.left - x, top: fill.top - y, right: fill.right - x, bottom: fill.bottom - y });
  }
  assert.deepEqual(found[1], found[0], `the glyph tapped at (${taps[1].pixel.map((v) => v + taps[1].within)}) lies elsewhere about its pixel than the one tapped at (${taps[0].pixel.map((v) => v + taps[0].within)})`);
  expectGlyph(await glimwax.picture(), world.glyphs[1], ...taps[1].pixel);
});

// The older glyph moves, so that the ticks after the press can be seen before the tap
// that tells whether the press drew anything. A finger is never quite still: one that
// wanders a few pixels, inside the slop a tap has, still makes a long press.
const longPresses = [
  { how: 'held still', moves: [] },
  { how: 'trembling by 2 px', moves: [[702, 400], [700, 402], [698, 399], [701, 398], [700, 400]] },
  { how: 'drifting 8 px away', moves: [[703, 402], [705, 405], [706, 405]] },
];

for (const { how, moves } of longPresses) {
  pageTest(`a long press ${how} removes the newest glyph and releases none`, { ...touch, seed: seedOf('moving', 'rest', 'any') }, async (glimwax) => {
    const world = new ExpectedWorld(glimwax.seed);
    const [older, newer] = [world.release(200, 200), world.release(500, 300)];
    for (const glyph of [older, newer]) {
      await glimwax.tap(glyph.x, glyph.y);
      await waitForGlyph(glimwax, glyph.fill, glyph.x, glyph.y);
    }
    world.remove();
    await glimwax.touch(700, 400, 800, moves);
    await waitForNoGlyph(glimwax, newer.fill, `the newest glyph to go at the long press ${how}`);
    await glimwax.waitForChanges(2);
    assert.ok((await glimwax.picture()).locate(older.fill), 'the older glyph went too');
    const next = world.release(400, 150);
    await glimwax.tap(400, 150);
    await waitForGlyph(glimwax, next.fill, 400, 150, 30, 'the glyph drawn next, at the tap after the long press');
  });
}

// A phone's page: a finger dragged across the canvas, one that moves a little and rests,
// and a pinch and a swipe on it. The same pinch and swipe are first shown to zoom and
// scroll a plain page (tests/browser/fixture/plain.html: zoomable, three screens tall,
// no guards), and a swipe to pan a plain page zoomed in; so they are gestures the
// browser acts on, and the canvas is what keeps them from the page. The page is zoomed
// from outside for the last swipe, since a pinch on the canvas zooms nothing.
const phone = { ...touch, isMobile: true, viewport: { width: 412, height: 800 } };
const plain = { '/': pagePath, '/plain/': path.join(sourceDir, 'tests/browser/fixture/plain.html') };
const unmoved = { scale: 1, left: 0, top: 0, scrollX: 0, scrollY: 0 };

pageTest('a finger that moves releases and removes nothing, and neither drag, pinch nor swipe scrolls or zooms', { ...phone, mounts: plain, seed: seedOf('moving', 'any') }, async (glimwax) => {
  const pinchAt = { x: 200, y: 400 };
  const swipeAt = { x: 300, y: 600 };
  // Each gesture on a page of its own address: Chromium may give a page loaded again at
  // the same address the zoom and scroll it had (seen here once in three runs: the
  // swipe then panned a page still zoomed by the pinch).
  const visitPlain = async (gesture) => {
    await glimwax.visit(`/plain/plain.html?${gesture}`);
    assert.deepEqual(await glimwax.view(), unmoved, `the plain page opened zoomed or scrolled for the ${gesture}`);
  };
  await visitPlain('pinch');
  await glimwax.pinch(pinchAt, 40, 300);
  const zoomed = await glimwax.view();
  assert.ok(zoomed.scale >= 2, `the pinch did not zoom the plain page: ${JSON.stringify(zoomed)}`);
  await visitPlain('swipe');
  await glimwax.swipe(swipeAt, -100, -300);
  const scrolled = await glimwax.view();
  assert.ok(scrolled.scrollY >= 100, `the swipe did not scroll the plain page: ${JSON.stringify(scrolled)}`);
  await visitPlain('pan');
  await glimwax.zoomPage(3);
  await glimwax.swipe(swipeAt, -100, -300);
  const panned = await glimwax.view();
  assert.ok(panned.scale === 3 && panned.left >= 20 && panned.top >= 50, `the swipe did not pan the plain page zoomed in: ${JSON.stringify(panned)}`);
  await glimwax.zoomPage(1);

  await glimwax.visit();
  const world = new ExpectedWorld(glimwax.seed);
  const moving = world.release(200, 300);
  await glimwax.tap(200, 300);
  await waitForGlyph(glimwax, moving.fill, 200, 300);

  await glimwax.touch(100, 500, 100, [[100, 480], [110, 400], [150, 200], [160, 100]]);
  await glimwax.touch(300, 100, 700, [[300, 130], [300, 180]]);
  // Both gestures start on the canvas, as on the plain page.
  const box = await glimwax.canvasBox();
  assert.ok(pinchAt.y - 150 > box.y && swipeAt.y - 300 > box.y, 'the gestures do not start and stay on the canvas');
  await glimwax.pinch(pinchAt, 40, 300);
  await glimwax.swipe(swipeAt, -100, -300);
  assert.deepEqual(await glimwax.view(), unmoved, 'the page zoomed or scrolled');
  await glimwax.waitForChanges(2);
  assert.ok((await glimwax.picture()).locate(moving.fill), 'a moving finger removed the glyph');
  const next = world.release(250, 650);
  await glimwax.tap(250, 650);
  await waitForGlyph(glimwax, next.fill, 250, 650, 30, 'the glyph drawn next, at the tap after the drags');
  assert.deepEqual(await glimwax.view(), unmoved, 'the page zoomed or scrolled after the gestures');

  // Zoomed from outside, Chromium sends the touches as ones the page cannot cancel, and
  // says so when the page's handlers try: the test's own doing.
  const noted = glimwax.problems.length;
  await glimwax.zoomPage(3);
  await glimwax.swipe(swipeAt, -100, -300);
  await glimwax.waitForChanges(1);
  assert.deepEqual(await glimwax.view(), { ...unmoved, scale: 3 }, 'a swipe on the canvas panned the page zoomed in');
  await glimwax.forgiveProblems((line) => !/Ignored attempt to cancel a touch(start|move|end) event with cancelable=false/.test(line), { from: noted });
});

// The top-left corner touches the File menu's title, to which the browser's touch
// adjustment gives a tap there, as a phone does; the other three are the canvas's.
pageTest('taps on the canvas\'s corner pixels release there', { ...touch, seed: seedOf('rest', 'rest', 'rest') }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const box = await glimwax.canvasBox();
  for (const [x, y] of [[0, box.height - 1], [box.width - 1, box.height - 1], [box.width - 1, 0]]) {
    const glyph = world.release(x, y);
    await glimwax.tap(x, y);
    await waitForGlyph(glimwax, glyph.fill, x, y, 12, `the glyph tapped at the corner (${x}, ${y})`);
    expectGlyph(await glimwax.picture(around(x, y, 15)), glyph, x, y, box);
  }
});

// A finger on the menu bar beside the canvas: the browser's touch adjustment may give
// the touch to the canvas, with a point above it. Either it releases nothing, or it
// releases on the canvas's first row; never above it. The first glyph moves, so that
// the ticks after the tap can be seen before the tap that tells whether it drew.
pageTest('a tap on the menu bar beside the canvas releases nothing, or on the canvas\'s first row', { ...touch, seed: seedOf('moving', 'rest', 'any') }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const box = await glimwax.canvasBox();
  const moving = world.release(500, 300);
  await glimwax.tap(500, 300);
  await waitForGlyph(glimwax, moving.fill, 500, 300);
  const menu = await glimwax.boxOf(ids.menubar);
  const x = Math.round(box.width - 30);
  const tapped = world.release(x, 0);
  const after = world.release(300, 400);
  await glimwax.tapPage(box.x + x + 0.5, menu.y + menu.height / 2);
  await glimwax.waitForChanges(2);
  await glimwax.tap(300, 400);
  const near = around(300, 400, 25);
  const releases = await glimwax.waitForPicture((p) => (p.locate(after.fill, near) ? 2 : p.locate(tapped.fill, near) ? 1 : null), 'the glyph of the tap after the one on the menu bar', { box: near });
  if (releases === 2) expectGlyph(await glimwax.picture(), tapped, x, 0, box);
});

// Two fingers: a tap reverses every glyph, a long press scatters them; neither also
// releases or removes one, and a press shows a mark once it has taken. The glyph moves,
// so its heading tells a reverse; the colour of the glyph released afterwards tells
// whether anything drew (a release, or a scatter's heading).
const twoFingers = [
  { what: 'a two-finger tap reverses every glyph', hold: 80, act: (w) => w.reverse(), turn: 180 },
  { what: 'a two-finger tap lifted one finger after the other reverses every glyph', hold: 80, apart: 60, act: (w) => w.reverse(), turn: 180 },
  { what: 'a two-finger long press scatters every glyph', hold: 800, act: (w) => w.scatter(), mark: true },
];

const movingSeed = findSeed((w) => {
  const glyph = w.release(0, 0);
  if (glyph.speed < 30 || !distinct(glyph.fill)) return false;
  const plain = w.peekRelease().fill;
  const old = glyph.heading;
  w.scatter();
  const turned = angleBetween(w.glyphs[0].heading, old);
  return turned >= 60 && turned <= 150 && distinct(plain, [glyph.fill]) && distinct(w.peekRelease().fill, [glyph.fill, plain]);
});

for (const { what, hold, apart = 0, act, turn, mark } of twoFingers) {
  pageTest(`${what}, and releases and removes none`, { ...touch, seed: movingSeed }, async (glimwax) => {
    const world = new ExpectedWorld(glimwax.seed);
    const glyph = world.release(300, 300);
    await glimwax.tap(300, 300);
    const start = await waitForGlyph(glimwax, glyph.fill, 300, 300);
    const before = motionOf(await follow(glimwax, glyph.fill, 600, start));

    const heading = world.glyphs[0].heading;
    act(world);
    const points = [[600, 200], [660, 230]];
    await glimwax.fingersDown(points);
    if (mark) {
      await glimwax.waitFor(ids.pressed, 'shown', { timeout: 3000 });
      assert.ok(await glimwax.pressShown(), 'no mark while the long press is held');
    } else {
      await new Promise((resolved) => setTimeout(resolved, hold));
    }
    await glimwax.fingersUp(apart);
    await glimwax.waitForChanges(2);

    const after = motionOf(await follow(glimwax, glyph.fill, 900));
    const expected = turn === undefined ? world.glyphs[0].heading : (heading + turn) % 360;
    assert.ok(angleBetween(after.heading, expected) <= 12, `heading ${after.heading.toFixed(1)}, not ${expected} (it was ${before.heading.toFixed(1)})`);
    // Nothing released at either finger, and the glyph released next is the one drawn
    // next: only the gesture's own draws came before it.
    const picture = await glimwax.picture();
    for (const [x, y] of points) assert.equal(picture.countOther([255, 255, 255], around(x, y, 12)), 0, `something at the finger (${x}, ${y})`);
    const next = world.release(150, 500);
    await glimwax.tap(150, 500);
    await waitForGlyph(glimwax, next.fill, 150, 500, 25, 'the glyph drawn next, at the tap after the two fingers');
  });
}

pageTest('a long press shows a mark once it has taken, and not before', { ...touch, seed: seedOf('rest') }, async (glimwax) => {
  const glyph = new ExpectedWorld(glimwax.seed).release(200, 200);
  await glimwax.tap(200, 200);
  await waitForGlyph(glimwax, glyph.fill, 200, 200);
  await glimwax.fingersDown([[500, 300]]);
  assert.equal(await glimwax.pressShown(), false, 'a mark at once');
  await glimwax.waitFor(ids.pressed, 'shown', { timeout: 3000 });
  await waitForNoGlyph(glimwax, glyph.fill, 'the glyph to go at the long press');
  await glimwax.fingersUp();
  await glimwax.waitFor(ids.pressed, 'hidden', { timeout: 3000 });
});

// Beyond the canvas the page takes no touch from the browser. A pinch needs room for two
// fingers side by side: the About box over the page has it, the 18 px menu bar not (in
// this Chromium a pinch there, its fingers 9 px from the canvas, zooms nothing, though
// the bar's touches are the browser's as the computed touch-action says).
pageTest('a pinch zooms the page over the About box, though not on the canvas', { ...touch, isMobile: true, viewport: { width: 412, height: 800 } }, async (glimwax) => {
  const box = await glimwax.canvasBox();
  await glimwax.pinch({ x: box.x + 200, y: box.y + 300 }, 40, 200);
  assert.equal((await glimwax.view()).scale, 1, 'a pinch on the canvas zoomed the page');
  const actions = await glimwax.evaluate(() => ['html', 'body', '#menubar', '#menu-file', '#about', '#canvas'].map((s) => getComputedStyle(document.querySelector(s)).touchAction));
  assert.deepEqual(actions, ['auto', 'auto', 'auto', 'auto', 'auto', 'none'], 'touch-action of the page, the bar, the box and the canvas');

  await glimwax.press('Alt+Slash');
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  const about = await glimwax.boxOf(ids.aboutBox);
  await glimwax.pinch({ x: about.x + about.width / 2, y: about.y + about.height / 2 }, 40, 200);
  const scale = (await glimwax.view()).scale;
  assert.ok(scale > 1.5, `a pinch over the About box zoomed to ${scale}`);
});

pageTest('on a Mac, Ctrl with a click removes the newest glyph as a right click does', { seed: seedOf('rest', 'rest', 'any') }, async (glimwax) => {
  await glimwax.asMac();
  const world = new ExpectedWorld(glimwax.seed);
  const [older, newer] = [world.release(200, 200), world.release(400, 300)];
  for (const glyph of [older, newer]) {
    await glimwax.click(glyph.x, glyph.y);
    await waitForGlyph(glimwax, glyph.fill, glyph.x, glyph.y);
  }
  const at = await glimwax.pagePoint(600, 400);
  await glimwax.keyDown('Control');
  await glimwax.clickPage(at.x, at.y);
  await glimwax.keyUp('Control');
  await waitForNoGlyph(glimwax, newer.fill, 'the newest glyph to go at Ctrl with a click');
  assert.ok((await glimwax.picture()).locate(older.fill), 'the older glyph went too');
  assert.equal((await glimwax.picture()).countOther([255, 255, 255], around(600, 400, 12)), 0, 'Ctrl with a click released a glyph');
});
