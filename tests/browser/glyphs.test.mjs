// Left and right clicks on the canvas: a glyph released at the point, of the kind and in
// the colour the seeded generator draws, with its label to the right; the newest removed;
// several clicks between two ticks counted once; clicks at the edges and off the canvas;
// and the world's cap of 100 glyphs.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed, kinds } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { expectGlyph, labelInk, waitForGlyph, waitForNoGlyph } from './support/glyphs.mjs';
import { around, sameColour, white } from './support/pixels.mjs';

// A seed whose first release is of this kind, at rest (speed 0), in a colour that stands out.
const restingFirst = (kind) =>
  findSeed((world) => {
    const first = world.peekRelease();
    return (kind === null || first.kind === kind) && first.speed === 0 && distinct(first.fill);
  });

// Every kind at rest, and one at twice the pixel density: the backing store doubles and
// the glyph is drawn at twice the size in it, as crisply.
const releases = [
  ...kinds.map((kind) => ({ kind, deviceScaleFactor: 1, at: [300, 200] })),
  { kind: 'Gorple', deviceScaleFactor: 2, at: [211, 97] },
];

for (const { kind, deviceScaleFactor, at } of releases) {
  const seed = restingFirst(kind);
  pageTest(`a click releases a ${kind} at the point in the drawn colour, its label to the right (device pixel ratio ${deviceScaleFactor})`, { seed, deviceScaleFactor }, async (glimwax) => {
    const world = new ExpectedWorld(seed);
    const [x, y] = at;
    const glyph = world.release(x, y);
    assert.equal(glyph.kind, kind);
    await glimwax.click(x, y);
    await waitForGlyph(glimwax, glyph.fill, x, y);
    const picture = await glimwax.picture();
    const box = await glimwax.canvasBox();
    assert.equal(picture.width, Math.round(box.width * deviceScaleFactor), 'the backing store is not at the pixel ratio');
    expectGlyph(picture, glyph, x, y);

    // The fill ends where the outline does: 20 px across, 40 backing pixels at ratio 2.
    const fill = picture.locate(glyph.fill);
    assert.ok(fill.left >= x - 10 && fill.right <= x + 11 && fill.top >= y - 10 && fill.bottom <= y + 11, `fill beyond the outline: ${JSON.stringify(fill)}`);

    const label = labelInk(picture, x, y);
    assert.ok(label && label.pixels > 15, `no label right of the glyph: ${JSON.stringify(label)}`);
    assert.ok(label.left >= x + 11 && label.left <= x + 13, `the label starts at column ${label.left}, not from x + 11`);
    assert.ok(label.top >= y - 1 && label.top <= y + 4, `the label's ink starts at row ${label.top}, not at y`);

    // Nothing else is drawn anywhere: not a second glyph, not the label twice.
    const everywhere = { left: 0, top: 0, right: box.width, bottom: box.height };
    const own = kind === 'Brimto' ? around(x, y, 121) : { left: x - 11, top: y - 11, right: x + 90, bottom: y + 20 };
    assert.equal(picture.countOther(white, everywhere), picture.countOther(white, own), 'something is drawn away from the glyph');
  });
}

pageTest('a right click removes the newest glyph, one a tick, and opens no context menu', { seed: restingFirst(null) }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  // Whether the page kept the browser's context menu from showing.
  await glimwax.evaluate(() => {
    window.contextMenusShown = 0;
    window.addEventListener('contextmenu', (event) => (window.contextMenusShown += event.defaultPrevented ? 0 : 1));
  });
  const older = world.release(200, 150);
  await glimwax.click(200, 150);
  await waitForGlyph(glimwax, older.fill, 200, 150);
  const newer = world.release(500, 300);
  await glimwax.click(500, 300);
  await waitForGlyph(glimwax, newer.fill, 500, 300, 60);

  await glimwax.rightClick(100, 400);
  await waitForNoGlyph(glimwax, newer.fill, 'the newest glyph to go');
  assert.ok((await glimwax.picture()).locate(older.fill), 'the older glyph went too');

  await glimwax.rightClick(100, 400);
  await waitForNoGlyph(glimwax, older.fill, 'the last glyph to go');
  // And the world releases again as before.
  const next = world.release(250, 250);
  await glimwax.click(250, 250);
  await waitForGlyph(glimwax, next.fill, 250, 250, 60);
  assert.equal(await glimwax.evaluate(() => window.contextMenusShown), 0, 'a context menu was let through');
});

// Labels are drawn as GDI draws them in a transparent background mode: only the letters.
// A newer glyph's label over an older glyph leaves the older one's fill between the
// letters. Both at rest, neither with a fan; the newer just left of the older, so that
// its label starts on the older's body.
const overlapSeed = findSeed((w) => {
  const [older, newer] = [w.release(0, 0), w.release(0, 0)];
  return [older, newer].every((g) => g.speed === 0 && g.kind !== 'Brimto') && distinct(older.fill) && distinct(newer.fill, [older.fill]);
});

pageTest('a newer glyph\'s label over an older glyph leaves the older glyph\'s fill between its letters', { seed: overlapSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const older = world.release(400, 300);
  const newer = world.release(375, 297);
  await glimwax.click(400, 300);
  await waitForGlyph(glimwax, older.fill, 400, 300);
  // The newer label's reach: from x + 11, one line of 11 px type down from y.
  const reach = { left: 386, top: 297, right: 430, bottom: 312 };
  const before = await glimwax.picture();
  await glimwax.click(375, 297);
  await waitForGlyph(glimwax, newer.fill, 375, 297);
  const after = await glimwax.picture();
  let inked = 0;
  const blanked = [];
  for (let y = reach.top; y < reach.bottom; y += 1) {
    for (let x = reach.left; x < reach.right; x += 1) {
      if (!sameColour(before.at(x, y), older.fill)) continue;
      if (sameColour(after.at(x, y), white)) blanked.push([x, y]);
      else if (!sameColour(after.at(x, y), older.fill)) inked += 1;
    }
  }
  assert.ok(inked >= 10, `the newer label does not lie over the older glyph: ${inked} of its fill pixels changed`);
  assert.deepEqual(blanked.slice(0, 5), [], `the newer label blanked ${blanked.length} of the older glyph's fill pixels to the window's white`);
});

// Three clicks sent at once, just after a turn of the page's frame loop, fall between two
// ticks unless the machine is slow enough for the next turn to come among them, which the
// page's timers tell: the page is then opened again for another try. Between two ticks
// the page must release one glyph, at the last click (the first colour drawn), and a
// fourth click afterwards must get the second colour drawn, not the third.
pageTest('several left clicks between two ticks release one glyph, at the last click', { seed: restingFirst(null), timeout: 180000, watchTimers: true }, async (glimwax) => {
  const points = [[150, 120], [400, 300], [650, 180]];
  const after = [250, 450];
  // How long after a turn the burst is sent. What the burst takes to reach the page is
  // much the same from try to try, and under load it can bring the clicks onto the next
  // turn every time; so a try that a turn split sends the next one later by as much as
  // its first click came before that turn.
  let delay = 0;
  const tries = 8;
  const tick = 100; // ms from one turn of the frame loop to the next
  for (let attempt = 1; ; attempt += 1) {
    const world = new ExpectedWorld(glimwax.seed);
    const first = world.release(...points.at(-1));
    const second = world.release(...after);
    const third = world.peekRelease();
    const { mousedowns, pending } = await glimwax.timerLog();
    const pressed = mousedowns.length;
    // An empty world asks for no turn: its first click wakes the frame loop, whose tick
    // falls where its ticks would have fallen all along.
    if (pending > 0) await glimwax.afterTimerRun(delay);
    else await new Promise((resolved) => setTimeout(resolved, delay));
    await glimwax.clickBurst(points);
    const log = await glimwax.waitUntil((count) => {
      const timers = window.glimwaxTimers();
      return timers.mousedowns.length >= count ? timers : null;
    }, pressed + points.length, `the page's ${points.length} mousedowns`);
    const downs = log.mousedowns.slice(pressed);
    assert.equal(downs.length, points.length, 'the page saw other mousedowns than the clicks');
    const among = log.runs.filter((run) => run.at > downs[0] && run.at < downs.at(-1));
    if (among.length > 0) {
      assert.ok(attempt < tries, `a turn of the frame loop came among the clicks in each of ${attempt} tries (the last: ${among.length} among mousedowns ${Math.round(downs.at(-1) - downs[0])} ms apart, sent ${Math.round(delay)} ms after a turn)`);
      delay = (delay + among[0].at - downs[0] + 3) % tick;
      await glimwax.reload();
      continue;
    }
    const last = around(...points.at(-1), 25);
    const drawn = await glimwax.waitForPicture((p) => (p.locate(first.fill, last) ? 'first' : p.locate(second.fill, last) ? 'second' : null), 'one glyph, at the last of the clicks', { box: last });
    assert.equal(drawn, 'first', 'the clicks between two ticks released more than one glyph: the last click\'s has the second colour drawn');
    await glimwax.click(...after);
    const box = around(...after, 30);
    const releases = await glimwax.waitForPicture((p) => (p.locate(second.fill, box) ? 1 : p.locate(third.fill, box) ? 2 : null), 'the glyph of the click after them', { box });
    assert.equal(releases, 1, 'the clicks released two glyphs');
    const picture = await glimwax.picture();
    for (const [x, y] of points.slice(0, -1)) assert.equal(picture.countOther(white, around(x, y, 12)), 0, `something at the earlier click (${x}, ${y})`);
    break;
  }
});

// The corners' pixels are the canvas's first and last. The menu bar above is not the
// canvas: a press there releases nothing, so the corners' glyphs are the second to fifth
// drawn. The first moves, so that the ticks after the presses can be seen.
const cornerSeed = findSeed((w) => {
  const [first, ...corners] = [0, 1, 2, 3, 4].map(() => w.release(0, 0));
  return first.speed >= 20 && distinct(first.fill) && corners.every((g) => g.speed <= 3 && distinct(g.fill, [first.fill]));
});

pageTest('clicks on the canvas\'s corner pixels release glyphs there; presses off the canvas release none', { seed: cornerSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const box = await glimwax.canvasBox();
  const moving = world.release(box.width / 2, box.height / 2);
  await glimwax.click(box.width / 2, box.height / 2);
  await waitForGlyph(glimwax, moving.fill, box.width / 2, box.height / 2);

  // Right of the menus in the menu bar, and on the menu bar's own bottom row.
  const menu = await glimwax.boxOf(ids.menubar);
  await glimwax.clickPage(box.x + box.width - 5, menu.y + menu.height / 2);
  await glimwax.clickPage(box.x + box.width / 2, box.y - 1.5);
  await glimwax.waitForChanges(2);

  const corners = [
    [0, 0],
    [box.width - 1, 0],
    [0, box.height - 1],
    [box.width - 1, box.height - 1],
  ];
  for (const [x, y] of corners) {
    const glyph = world.release(x, y);
    await glimwax.click(x, y);
    const found = await waitForGlyph(glimwax, glyph.fill, x, y, 12, `the glyph released at the corner (${x}, ${y})`);
    // Only the quarter inside the canvas shows, within the outline's reach of the corner.
    assert.ok(Math.abs(found.x - x) <= 10 && Math.abs(found.y - y) <= 10, `the corner's glyph is centred at (${found.x}, ${found.y})`);
  }
});

// A press half a pixel above the canvas's first row, as a fractional zoom gives one:
// Chromium hands it to the canvas with a clientY one above the canvas's top. Either it
// releases nothing, or it releases on the canvas's first row; never above it. A moving
// glyph released first shows the ticks, so that the press and the click after it fall
// in different ticks; the click's glyph tells whether the press drew a release.
const edgeSeed = findSeed((w) => {
  const [moving, pressed, clicked] = [w.release(0, 0), w.release(0, 0), w.release(0, 0)];
  return moving.speed >= 20 && pressed.speed === 0 && [moving, pressed, clicked].every((g, i, all) => distinct(g.fill, all.slice(0, i).map((o) => o.fill)));
});

pageTest('a press on the canvas\'s top edge at a fractional point releases on the first row or not at all', { seed: edgeSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const box = await glimwax.canvasBox();
  const moving = world.release(500, 400);
  await glimwax.click(500, 400);
  await waitForGlyph(glimwax, moving.fill, 500, 400);
  const pressed = world.release(300, 0);
  const clicked = world.release(700, 300);
  await glimwax.clickPage(box.x + 300.5, box.y - 0.5);
  await glimwax.waitForChanges(2);
  await glimwax.click(700, 300);
  const near = around(700, 300, 25);
  const releases = await glimwax.waitForPicture((p) => (p.locate(clicked.fill, near) ? 2 : p.locate(pressed.fill, near) ? 1 : null), 'the glyph of the click after the press', { box: near });
  if (releases === 2) expectGlyph(await glimwax.picture(), pressed, 300, 0, box);
});

pageTest('the world holds 100 glyphs at most; the refused one still takes its draws', { seed: findSeed((w) => { const fills = new Set(); for (let i = 0; i < 102; i += 1) { const g = w.release(0, 0); if (!distinct(g.fill) || fills.has(String(g.fill))) return false; fills.add(String(g.fill)); } return true; }), timeout: 300000 }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const box = await glimwax.canvasBox();
  const point = (i) => [Math.round(40 + (i % 10) * ((box.width - 80) / 9)), Math.round(30 + Math.floor(i / 10) * ((box.height - 60) / 9))];
  for (let i = 0; i < 100; i += 1) {
    const [x, y] = point(i);
    const glyph = world.release(x, y);
    await glimwax.click(x, y);
    await waitForGlyph(glimwax, glyph.fill, x, y, 25, `glyph ${i + 1} of 100`);
  }
  assert.equal(world.glyphs.length, 100);

  const refused = world.release(500, 300);
  await glimwax.click(500, 300);
  await glimwax.waitForChanges(3);
  assert.equal((await glimwax.picture()).locate(refused.fill), null, 'a 101st glyph was released');

  const hundredth = world.remove();
  await glimwax.rightClick(10, 10);
  await waitForNoGlyph(glimwax, hundredth.fill, 'the hundredth glyph to go');
  const next = world.release(500, 300);
  await glimwax.click(500, 300);
  await waitForGlyph(glimwax, next.fill, 500, 300, 30, 'the glyph drawn after the refused one');
});
