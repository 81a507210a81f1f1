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
