// The About box, opened by Help > About ..., Alt+? and Alt+/, and closed by OK, Enter,
// Escape and its close box: it opens over the canvas's top-left corner with the focus on
// OK; while it is open the world stands still and a click on the canvas releases
// nothing; the first tick afterwards carries the whole time; closed, it gives the focus
// to the canvas whatever had it before. An open menu holds the world still the same way.
import assert from 'node:assert/strict';

import { ExpectedWorld } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { angleBetween, follow, motionOf, waitForGlyph, watchedSeed } from './support/glyphs.mjs';
import { around, contrast } from './support/pixels.mjs';

const openers = {
  'Help > About ...': async (glimwax) => {
    await glimwax.openMenu('Help');
    await glimwax.clickOn(ids.about);
  },
  // On a US keyboard "?" is Shift with the "/" key.
  'Alt+?': (glimwax) => glimwax.press('Alt+Shift+Slash'),
  'Alt+/': (glimwax) => glimwax.press('Alt+Slash'),
};

const closers = {
  OK: (glimwax) => glimwax.clickOn(ids.aboutOk),
  Enter: (glimwax) => glimwax.press('Enter'),
  Escape: (glimwax) => glimwax.press('Escape'),
  'the close box': (glimwax) => glimwax.clickOn(ids.aboutClose),
};

// A moving glyph to watch, and the colour of the release after it, which a click while
// the box is open must not draw.
const seed = watchedSeed();

// Releases the moving glyph and runs the hold: something that stops the world, calls
// held() once it has, and lets it go again. Checks that the glyph stood where held()
// saw it and made up the whole time at the first tick afterwards, on the same heading,
// and that nothing was released meanwhile. With caughtUp, the time is made up by the
// ticks that fell due before the hold ended, the last of them up to a tick before its end.
async function expectHeldStill(glimwax, hold, { caughtUp = false } = {}) {
  const world = new ExpectedWorld(seed);
  const glyph = world.release(300, 300);
  const next = world.peekRelease();
  await glimwax.click(300, 300);
  const start = await waitForGlyph(glimwax, glyph.fill, 300, 300);
  const before = motionOf(await follow(glimwax, glyph.fill, 500, start));

  let stopped = null;
  let from = null;
  const held = async () => {
    from = Date.now();
    stopped = (await glimwax.picture()).locate(glyph.fill);
  };
  await hold(held, next);
  const until = Date.now();
  assert.ok(stopped, 'the hold never said the world was held');
  const moved = await glimwax.waitForPicture((p) => {
    const at = p.locate(glyph.fill);
    return at && Math.hypot(at.x - stopped.x, at.y - stopped.y) > 1 ? at : null;
  }, 'the glyph to move again');
  // The last tick before the hold came before from, the first after it after until.
  const jump = Math.hypot(moved.x - stopped.x, moved.y - stopped.y);
  const least = (glyph.speed * (until - from - (caughtUp ? 101 : 0))) / 1000;
  assert.ok(jump >= least - 4, `the first tick moved it ${jump.toFixed(1)} px, not the ${least.toFixed(1)} px of the ${until - from} ms held`);
  assert.ok(jump <= least + glyph.speed * 0.8 + 4, `the first tick moved it ${jump.toFixed(1)} px, more than the ${until - from} ms held give`);
  const heading = (Math.atan2(moved.x - stopped.x, stopped.y - moved.y) * 180) / Math.PI;
  assert.ok(angleBetween(heading, before.heading) <= 12, `it went on at ${heading.toFixed(1)} degrees, not ${before.heading.toFixed(1)}`);

  // The next click's glyph is the next one drawn: nothing else drew meanwhile.
  await glimwax.click(700, 150);
  await waitForGlyph(glimwax, next.fill, 700, 150, 25, 'the glyph drawn next, at the click after the hold');
}

for (const [opener, open] of Object.entries(openers)) {
  for (const [closer, close] of Object.entries(closers)) {
    pageTest(`opened by ${opener} and closed by ${closer}, the About box holds the world still`, { seed }, async (glimwax) => {
      await expectHeldStill(glimwax, async (held, next) => {
        await open(glimwax);
        await glimwax.waitFor(`${ids.aboutBox}[open]`);
        await held();
        const [dialog, canvas] = [await glimwax.boxOf(ids.aboutBox), await glimwax.canvasBox()];
        assert.ok(Math.abs(dialog.x - canvas.x) <= 1 && Math.abs(dialog.y - canvas.y) <= 1, `the box opens at (${dialog.x}, ${dialog.y}), not at the canvas's corner (${canvas.x}, ${canvas.y})`);
        assert.equal(await glimwax.focused(), 'about-ok', 'OK does not have the focus');

        // A click on the canvas beside the box releases nothing, now or later.
        await glimwax.clickPage(canvas.x + 700, canvas.y + 400);
        await glimwax.expectStill(600, `the About box was open (${opener})`);
        assert.equal((await glimwax.picture()).locate(next.fill, around(700, 400, 30)), null);

        await close(glimwax);
        await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
        assert.equal(await glimwax.focused(), 'canvas', 'the focus did not go back to the canvas');
      });
    });
  }
}

// The box gives the focus to the canvas when it closes also when the focus was nowhere
// (on the page's body) as it opened, where a browser's own return of the focus would
// leave it there.
for (const [closer, close] of Object.entries(closers)) {
  pageTest(`opened with the focus on no control and closed by ${closer}, the About box leaves the focus on the canvas`, async (glimwax) => {
    await glimwax.evaluate(() => document.activeElement?.blur());
    assert.equal(await glimwax.focused(), 'body');
    await glimwax.press('Alt+/');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
    assert.equal(await glimwax.focused(), 'about-ok', 'OK does not have the focus');
    await close(glimwax);
    await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
    assert.equal(await glimwax.hasFocusWithin(ids.aboutBox), false, 'the focus stayed in the closed About box');
    assert.equal(await glimwax.focused(), 'canvas', 'the focus did not go to the canvas');
    // And keys reach the program again: Alt+/ opens the box once more.
    await glimwax.press('Alt+/');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
  });
}

// The drop-downs: a press beside an open one only closes it; Escape closes it and a
// second Escape leaves the menu bar, as on Windows.
const menus = [
  { menu: 'Help', items: ids.helpItems, close: (glimwax) => glimwax.click(500, 400), by: 'a press on the canvas' },
  { menu: 'File', items: ids.fileItems, close: async (glimwax) => {
    await glimwax.press('Escape');
    await glimwax.press('Escape');
  }, by: 'Escape twice' },
];

for (const { menu, items, close, by } of menus) {
  pageTest(`an open ${menu} menu holds the world still; ${by} only closes it`, { seed }, async (glimwax) => {
    await expectHeldStill(glimwax, async (held) => {
      await glimwax.openMenu(menu);
      await held();
      await glimwax.expectStill(600, `the ${menu} menu was open`);
      await close(glimwax);
      await glimwax.waitFor(`${items}[hidden]`, 'attached');
    });
  });
}

// The accelerators are Alt's: the same keys without it open nothing, and the world
// ticks on.
pageTest('"/" and "?" without Alt open nothing', { seed }, async (glimwax) => {
  const glyph = new ExpectedWorld(seed).release(300, 300);
  await glimwax.click(300, 300);
  await waitForGlyph(glimwax, glyph.fill, 300, 300);
  for (const [key, press] of [['/', 'Slash'], ['?', 'Shift+Slash']]) {
    await glimwax.press(press);
    assert.equal(await glimwax.aboutBoxIsOpen(), false, `"${key}" without Alt opened the About box`);
    await glimwax.waitForChanges(2);
    assert.equal(await glimwax.aboutBoxIsOpen(), false, `"${key}" without Alt opened the About box`);
  }
});

// A hidden page is a minimised window, its ticks made up once it is shown: while hidden
// nothing is painted and the page asks for no timer; shown again, the glyph is where
// the whole time since the last picture puts it. (The page is told it is hidden as a
// browser tells it.)
pageTest('a hidden page paints nothing and asks for no timer; shown again, the glyph is where the time puts it', { seed, watchTimers: true }, async (glimwax) => {
  await expectHeldStill(glimwax, async (held) => {
    await held();
    await glimwax.setPageHidden(true);
    const quiet = await glimwax.waitForNoTimers('the page\'s timers to stop once it was hidden');
    await glimwax.expectStill(1000, 'the page was hidden');
    const asked = (await glimwax.timerLog()).calls.filter((call) => call.at > quiet.now);
    assert.deepEqual(asked, [], 'the hidden page asked for timers');
    await glimwax.setPageHidden(false);
  }, { caughtUp: true });
});

pageTest('the About box is a modal dialog named by its caption, described by its text, and Tab stays on OK', async (glimwax) => {
  await glimwax.press('Alt+Slash');
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  const caption = (await glimwax.textOf(ids.aboutCaption)).trim();
  assert.equal(await glimwax.countByRole('dialog', caption), 1, `no dialog named "${caption}"`);
  const described = await glimwax.evaluate((selector) => {
    const box = document.querySelector(selector);
    return {
      modal: box.matches(':modal'),
      description: box.getAttribute('aria-describedby').split(' ').map((id) => document.getElementById(id).textContent.trim()),
    };
  }, ids.aboutBox);
  const texts = [(await glimwax.textOf(ids.aboutVersion)).trim(), (await glimwax.textOf(ids.aboutText)).trim()];
  assert.deepEqual(described, { modal: true, description: texts });
  for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Tab']) {
    await glimwax.press(key);
    assert.equal(await glimwax.focused(), 'about-ok', `${key} took the focus off OK`);
  }
  const { colour, background } = await glimwax.coloursOf(ids.aboutCaption);
  const ratio = contrast(colour, background);
  assert.ok(ratio >= 4.5, `the caption's contrast is ${ratio.toFixed(2)}:1 (${colour} on ${background})`);
  await glimwax.press('Escape');
});

// A key straight after the close: the box is gone and the world's hold released by the
// time the next key comes, however soon it comes. Each round sends the closing key and
// Alt+/ together, so the page has no time between them.
for (const closer of ['Escape', 'Enter']) {
  pageTest(`Alt+/ straight after ${closer} closes the About box opens it again, every time`, async (glimwax) => {
    await glimwax.press('Alt+Slash');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
    const rounds = 20;
    let lost = 0;
    for (let round = 0; round < rounds; round += 1) {
      await glimwax.pressTogether([closer, 'Alt+Slash']);
      const open = await glimwax.waitFor(`${ids.aboutBox}[open]`, 'shown', { timeout: 1000 }).then(() => true, () => false);
      if (!open) {
        lost += 1;
        await glimwax.press('Alt+Slash');
        await glimwax.waitFor(`${ids.aboutBox}[open]`);
      }
    }
    assert.equal(lost, 0, `Alt+/ was lost ${lost} times in ${rounds} straight after ${closer}`);
    assert.equal(await glimwax.focused(), 'about-ok');
  });
}

// A small window: the About box whole, every control of the template and the caption
// bar with its close box inside it and on the screen, and OK under a finger or pointer
// aimed at its middle, which closes the box. At WCAG 2.2's reflow size, 320 x 256 CSS
// px, with a mouse and with a finger, and as a 1280 x 1024 window shows it at 400 %.
const small = [
  { what: 'a 320 x 256 CSS px window', viewport: { width: 320, height: 256 }, needs: ['narrowWindow'] },
  { what: 'a 320 x 256 CSS px touch screen', viewport: { width: 320, height: 256 }, hasTouch: true, isMobile: true },
  { what: 'a 1280 x 1024 window at 400 %', viewport: { width: 1280, height: 1024 }, needs: ['cdp'], zoom: 4 },
];
const aboutParts = ['about-caption-bar', 'about-close', 'about-icon', 'about-version', 'about-text', 'about-ok'];

for (const { what, viewport, hasTouch, isMobile, needs, zoom } of small) {
  pageTest(`in ${what} the About box is whole and OK closes it`, { viewport, hasTouch, isMobile, needs }, async (glimwax) => {
    if (zoom) {
      await glimwax.emulate({ zoom });
      await glimwax.waitUntil((r) => window.devicePixelRatio === r, zoom, `the ratio of ${zoom}`);
    }
    await glimwax.press('Alt+Slash');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
    const seen = await glimwax.evaluate(([box, parts]) => {
      const edges = (element) => {
        const r = element.getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom];
      };
      const ok = document.getElementById('about-ok').getBoundingClientRect();
      const hit = document.elementFromPoint(ok.left + ok.width / 2, ok.top + ok.height / 2);
      return {
        window: [0, 0, document.documentElement.clientWidth, document.documentElement.clientHeight],
        box: edges(document.querySelector(box)),
        parts: parts.map((id) => [id, edges(document.getElementById(id))]),
        okHit: hit?.closest('#about-ok') !== null,
      };
    }, [ids.aboutBox, aboutParts]);
    const within = (inner, outer) => inner[0] >= outer[0] - 0.5 && inner[1] >= outer[1] - 0.5 && inner[2] <= outer[2] + 0.5 && inner[3] <= outer[3] + 0.5;
    const shown = (edges) => `(${edges.map((v) => Math.round(v * 10) / 10).join(', ')})`;
    assert.ok(within(seen.box, seen.window), `the About box ${shown(seen.box)} is cut off by the window ${shown(seen.window)}`);
    const outside = seen.parts.filter(([, edges]) => !within(edges, seen.box) || !within(edges, seen.window));
    assert.deepEqual(outside.map(([id, edges]) => `${id} ${shown(edges)}`), [], `parts of the About box ${shown(seen.box)} cut off`);
    assert.ok(seen.okHit, 'OK\'s middle is covered');
    if (hasTouch) {
      const ok = await glimwax.boxOf(ids.aboutOk);
      await glimwax.tapPage(ok.x + ok.width / 2, ok.y + ok.height / 2);
    } else {
      await glimwax.clickOn(ids.aboutOk);
    }
    await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
  });
}
