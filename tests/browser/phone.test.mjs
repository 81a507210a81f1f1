// A whole session by touch alone, as on a phone with no mouse and no keys: a tap
// releases, a two-finger tap reverses, a two-finger long press scatters, a long press
// removes the newest; the menus and the About box by taps, and File, Exit. What the
// browser makes up as mouse events after each touch releases nothing more: the count
// the page says stays the touches' own.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { angleBetween, follow, motionOf, waitForGlyph, waitForNoGlyph } from './support/glyphs.mjs';

// One glyph that moves fast enough to follow, whose scatter turns it well away from
// both its heading and the reverse of it.
const seed = findSeed((w) => {
  const glyph = w.release(0, 0);
  if (glyph.speed < 30 || !distinct(glyph.fill)) return false;
  const old = glyph.heading;
  w.reverse();
  w.scatter();
  // A scatter draws a new heading whatever the old way was.
  const turned = angleBetween(w.glyphs[0].heading, (old + 180) % 360);
  return turned >= 60 && turned <= 150;
});

async function tapOn(glimwax, selector) {
  await glimwax.waitFor(selector);
  const box = await glimwax.boxOf(selector);
  await glimwax.tapPage(box.x + box.width / 2, box.y + box.height / 2);
}

const countSaid = (glimwax, text) => glimwax.waitUntil(([selector, text]) => document.querySelector(selector).textContent === text, [ids.glyphCount, text], `the count to be said as "${text}"`);

async function heading(glimwax, fill) {
  await glimwax.waitForChanges(2);
  return motionOf(await follow(glimwax, fill, 900)).heading;
}

pageTest('a whole session by touch alone, with no mouse and no keys', { hasTouch: true, seed }, async (glimwax) => {
  const world = new ExpectedWorld(seed);
  const glyph = world.release(300, 300);
  await glimwax.tap(300, 300);
  await waitForGlyph(glimwax, glyph.fill, 300, 300);
  await countSaid(glimwax, '1 glyph');

  // Reversed, the glyph keeps its drawn heading but goes the other way.
  world.reverse();
  const back = (glyph.heading + 180) % 360;
  await glimwax.touchFingers([[600, 200], [660, 230]], 80);
  const reversed = await heading(glimwax, glyph.fill);
  assert.ok(angleBetween(reversed, back) <= 12, `after the two-finger tap: heading ${reversed.toFixed(1)}, not ${back}`);

  world.scatter();
  await glimwax.fingersDown([[600, 400], [660, 430]]);
  await glimwax.waitFor(ids.pressed);
  await glimwax.fingersUp();
  const scattered = await heading(glimwax, glyph.fill);
  assert.ok(angleBetween(scattered, world.glyphs[0].heading) <= 12, `after the two-finger long press: heading ${scattered.toFixed(1)}, not ${world.glyphs[0].heading}`);

  await glimwax.touch(150, 500, 800);
  await waitForNoGlyph(glimwax, glyph.fill, 'the glyph to go at the long press');
  await countSaid(glimwax, '0 glyphs');

  await tapOn(glimwax, ids.helpMenu);
  await tapOn(glimwax, ids.about);
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  await tapOn(glimwax, ids.aboutOk);
  await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
  assert.equal(await glimwax.focused(), 'canvas', 'the focus is not on the canvas after the About box');

  await tapOn(glimwax, ids.fileMenu);
  await tapOn(glimwax, ids.exit);
  await glimwax.waitFor(ids.ended);
  assert.equal(await glimwax.focused(), 'ended', 'the end does not have the focus');
});

// A finger's targets: on a coarse pointer the bar's titles, the menu items, OK and the
// About box's close box are each 44 CSS px or more either way; under a mouse they keep
// their sizes (OK the template's, the close box its caption bar's). An engine whose
// touch session still has a fine pointer is skipped, saying so.
const targets = async (glimwax) => {
  const sizes = {};
  const measure = async (selector) => {
    const box = await glimwax.boxOf(selector);
    sizes[selector] = [Math.round(box.width * 100) / 100, Math.round(box.height * 100) / 100];
  };
  for (const [menu, title, items] of [['File', ids.fileMenu, ids.fileItems], ['Help', ids.helpMenu, ids.helpItems]]) {
    await measure(title);
    await glimwax.openMenu(menu);
    for (const item of await glimwax.evaluate((selector) => [...document.querySelectorAll(`${selector} [role=menuitem]`)].map((each) => `#${each.id}`), items)) await measure(item);
    await glimwax.press('Escape');
    await glimwax.press('Escape');
  }
  await glimwax.press('Alt+Slash');
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  await measure(ids.aboutOk);
  await measure(ids.aboutClose);
  await glimwax.press('Escape');
  return sizes;
};
const coarse = (glimwax) => glimwax.evaluate(() => matchMedia('(pointer: coarse)').matches);

pageTest('on a coarse pointer every title, menu item, OK and the close box is at least 44 x 44 CSS px', { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 }, async (glimwax, t) => {
  if (!(await coarse(glimwax))) {
    t.skip(`${glimwax.engine}: the touch session's pointer is not coarse, so no finger's sizes apply`);
    return;
  }
  const small = Object.entries(await targets(glimwax)).filter(([, [w, h]]) => w < 44 || h < 44);
  assert.deepEqual(small, [], `targets under 44 x 44 CSS px on a coarse pointer: ${small.map(([s, [w, h]]) => `${s} ${w} x ${h}`).join(', ')}`);
});

// OK is the template's 50 x 14 dialog units, 75 x 23 px.
pageTest('under a mouse OK keeps the template\'s 75 x 23 CSS px and the close box its 22 x 18', async (glimwax) => {
  assert.equal(await coarse(glimwax), false, 'the mouse\'s pointer is coarse');
  const sizes = await targets(glimwax);
  assert.deepEqual([sizes[ids.aboutOk], sizes[ids.aboutClose]], [[75, 23], [22, 18]]);
});
