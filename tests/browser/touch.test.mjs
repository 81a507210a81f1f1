// Touch, as on a phone: a tap releases a glyph where it lands, a finger held still for
// about half a second removes the newest, a finger that moves does neither; a touch never
// scrolls or zooms the page. Real touch events, through the browser's own input.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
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

// The older glyph moves, so that the ticks after the press can be seen before the tap
// that tells whether the press drew anything.
pageTest('a long press removes the newest glyph and releases none', { ...touch, seed: seedOf('moving', 'rest', 'any') }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const [older, newer] = [world.release(200, 200), world.release(500, 300)];
  for (const glyph of [older, newer]) {
    await glimwax.tap(glyph.x, glyph.y);
    await waitForGlyph(glimwax, glyph.fill, glyph.x, glyph.y);
  }
  world.remove();
  await glimwax.touch(700, 400, 800);
  await waitForNoGlyph(glimwax, newer.fill, 'the newest glyph to go at the long press');
  await glimwax.waitForChanges(2);
  assert.ok((await glimwax.picture()).locate(older.fill), 'the older glyph went too');
  const next = world.release(400, 150);
  await glimwax.tap(400, 150);
  await waitForGlyph(glimwax, next.fill, 400, 150, 30, 'the glyph drawn next, at the tap after the long press');
});

// A phone's page: a finger dragged across the canvas, one that moves a little and rests,
// and a pinch and a swipe on it.
pageTest('a finger that moves releases and removes nothing, and neither drag nor pinch scrolls or zooms', { ...touch, isMobile: true, viewport: { width: 412, height: 800 }, seed: seedOf('moving', 'any') }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const moving = world.release(200, 300);
  await glimwax.tap(200, 300);
  await waitForGlyph(glimwax, moving.fill, 200, 300);

  await glimwax.touch(100, 500, 100, [[100, 480], [110, 400], [150, 200], [160, 100]]);
  await glimwax.touch(300, 100, 700, [[300, 130], [300, 180]]);
  const cdp = await glimwax.cdp();
  const box = await glimwax.canvasBox();
  await cdp.send('Input.synthesizePinchGesture', { x: box.x + 200, y: box.y + 400, scaleFactor: 2.5, gestureSourceType: 'touch' });
  await cdp.send('Input.synthesizeScrollGesture', { x: box.x + 200, y: box.y + 600, yDistance: -300, gestureSourceType: 'touch' });

  const view = await glimwax.page.evaluate(() => ({
    scale: window.visualViewport.scale,
    left: window.visualViewport.pageLeft,
    top: window.visualViewport.pageTop,
    scrollY: window.scrollY,
  }));
  assert.deepEqual(view, { scale: 1, left: 0, top: 0, scrollY: 0 }, 'the page zoomed or scrolled');
  await glimwax.waitForChanges(2);
  assert.ok((await glimwax.picture()).locate(moving.fill), 'a moving finger removed the glyph');
  const next = world.release(250, 650);
  await glimwax.tap(250, 650);
  await waitForGlyph(glimwax, next.fill, 250, 650, 30, 'the glyph drawn next, at the tap after the drags');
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
  const menu = await glimwax.page.locator('#menubar').boundingBox();
  const x = Math.round(box.width - 30);
  const tapped = world.release(x, 0);
  const after = world.release(300, 400);
  await glimwax.page.touchscreen.tap(box.x + x + 0.5, menu.y + menu.height / 2);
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
      await glimwax.page.locator(ids.pressed).waitFor({ timeout: 3000 });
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
  await glimwax.page.locator(ids.pressed).waitFor({ timeout: 3000 });
  await waitForNoGlyph(glimwax, glyph.fill, 'the glyph to go at the long press');
  await glimwax.fingersUp();
  await glimwax.page.locator(ids.pressed).waitFor({ state: 'hidden', timeout: 3000 });
});

// Beyond the canvas the page takes no touch from the browser. A pinch needs room for two
// fingers side by side: the About box over the page has it, the 18 px menu bar not (in
// this Chromium a pinch there, its fingers 9 px from the canvas, zooms nothing, though
// the bar's touches are the browser's as the computed touch-action says).
pageTest('a pinch zooms the page over the About box, though not on the canvas', { ...touch, isMobile: true, viewport: { width: 412, height: 800 } }, async (glimwax) => {
  const { page } = glimwax;
  const box = await glimwax.canvasBox();
  await glimwax.pinch(box.x + 200, box.y + 300, 5);
  assert.equal(await glimwax.pinchScale(), 1, 'a pinch on the canvas zoomed the page');
  const actions = await page.evaluate(() => ['html', 'body', '#menubar', '#menu-file', '#about', '#canvas'].map((s) => getComputedStyle(document.querySelector(s)).touchAction));
  assert.deepEqual(actions, ['auto', 'auto', 'auto', 'auto', 'auto', 'none'], 'touch-action of the page, the bar, the box and the canvas');

  await glimwax.press('Alt+Slash');
  await page.locator(`${ids.aboutBox}[open]`).waitFor();
  const about = await page.locator(ids.aboutBox).boundingBox();
  await glimwax.pinch(about.x + about.width / 2, about.y + about.height / 2, 5);
  const scale = await glimwax.pinchScale();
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
  await glimwax.page.keyboard.down('Control');
  await glimwax.page.mouse.click(at.x, at.y);
  await glimwax.page.keyboard.up('Control');
  await waitForNoGlyph(glimwax, newer.fill, 'the newest glyph to go at Ctrl with a click');
  assert.ok((await glimwax.picture()).locate(older.fill), 'the older glyph went too');
  assert.equal((await glimwax.picture()).countOther([255, 255, 255], around(600, 400, 12)), 0, 'Ctrl with a click released a glyph');
});
