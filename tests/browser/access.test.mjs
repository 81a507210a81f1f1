// The page as assistive technology meets it: npm's axe-core, run in the page as
// instrumentation (its source given to every document before the page's own script,
// outside the page's policy, which stays as users get it), finds no violation of the
// WCAG 2.2 A and AA rules with the world running, a menu open and the About box open;
// the canvas has a name and a description of its own; the number of glyphs is said
// politely, once it has settled after a change and never at every tick; the end after
// Exit is said and has the focus.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, sourceDir } from './support/glimwax.mjs';
import { pageLines, readResources } from './support/resources.mjs';

const resources = readResources(sourceDir);
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const wcag22 = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

// Glyphs that move, apart in colour: the world is running.
const moving = findSeed((w) => {
  const glyphs = [w.release(0, 0), w.release(0, 0), w.release(0, 0)];
  return glyphs.every((g, i) => g.speed >= 10 && distinct(g.fill, glyphs.slice(0, i).map((o) => o.fill)));
});

// axe-core in every document from the next load on, before the page's script: the
// page's own policy would refuse it as an inline script, as it should for anything
// but the page's own.
async function withAxe(glimwax) {
  await glimwax.preload((source) => {
    (0, eval)(source);
  }, axeSource);
  await glimwax.reload();
  assert.ok(await glimwax.evaluate(() => typeof window.axe?.run === 'function'), 'axe-core did not load in the page');
}

// The violations axe finds in the page now, each as its rule, impact and the elements.
async function violations(glimwax) {
  const found = await glimwax.evaluate(async (tags) => {
    const result = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({ rule: v.id, impact: v.impact, nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`) }));
  }, wcag22);
  return found;
}

const states = {
  'with the world running': async (glimwax) => {
    for (const [x, y] of [[200, 200], [400, 300], [600, 250]]) await glimwax.click(x, y);
    await glimwax.waitForChanges(3);
  },
  'with the File menu open, an item focused by the keyboard': async (glimwax) => {
    await glimwax.press('Alt+f');
    await glimwax.waitFor(`${ids.fileItems}`);
    await glimwax.press('ArrowDown');
  },
  'with the Help menu open by a click': async (glimwax) => {
    await glimwax.openMenu('Help');
  },
  'with the About box open': async (glimwax) => {
    await glimwax.clickOn(ids.helpMenu);
    await glimwax.clickOn(ids.about);
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
  },
};

for (const [state, reach] of Object.entries(states)) {
  pageTest(`axe-core finds no violation of the WCAG 2.2 A and AA rules ${state}`, { seed: moving }, async (glimwax) => {
    await withAxe(glimwax);
    await reach(glimwax);
    assert.deepEqual(await violations(glimwax), [], `violations ${state}`);
  });
}

// The check itself sees a fault of the kind it is there for: text too faint on the
// menu bar, and a control with no name.
pageTest('axe-core in the page sees a faint title and a nameless button', async (glimwax) => {
  await withAxe(glimwax);
  await glimwax.evaluate((selector) => {
    document.querySelector(selector).style.color = '#ccc';
  }, ids.fileMenu);
  assert.deepEqual((await violations(glimwax)).map((v) => v.rule), ['color-contrast']);
  await glimwax.evaluate((selector) => {
    const close = document.querySelector(selector);
    close.removeAttribute('aria-label');
    close.tabIndex = 0;
  }, ids.aboutClose);
  await glimwax.press('Alt+/');
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  assert.deepEqual((await violations(glimwax)).map((v) => v.rule), ['button-name']);
});

pageTest('the canvas has a name of its own and a description of the mouse, keys and gestures', { needs: ['cdp'] }, async (glimwax) => {
  const canvas = await glimwax.accessibleOf(ids.canvas);
  const bar = await glimwax.accessibleOf(ids.menubar);
  assert.ok(canvas.name, 'the canvas has no name');
  assert.notEqual(canvas.name, bar.name, 'the canvas is named as the menu bar is');
  assert.notEqual(canvas.name, resources.title, 'the canvas is named as the page is');
  // What the description tells of each input: the mouse's, the keys' and the gestures'.
  for (const words of [/click/i, /right click/i, /space/i, /enter/i, /arrow keys/i, /insert/i, /delete/i, /two-finger tap/i, /two-finger long press/i, /long press/i, /F10/]) {
    assert.match(canvas.description, words, `the canvas's description says nothing of ${words}`);
  }
});

// The status line the count is said in, and what it said when: a MutationObserver of
// the page's own, put there by the test.
async function watchStatus(glimwax) {
  await glimwax.evaluate((selector) => {
    window.statusSaid = [];
    const status = document.querySelector(selector);
    new MutationObserver(() => window.statusSaid.push({ text: status.textContent, at: performance.now() })).observe(status, { childList: true, characterData: true, subtree: true });
  }, ids.glyphCount);
}

const said = (glimwax) => glimwax.evaluate(() => window.statusSaid.map((s) => s.text));

pageTest('the number of glyphs is said politely once it has settled after a change, never at every tick', { seed: moving, needs: ['cdp'] }, async (glimwax) => {
  const status = await glimwax.accessibleOf(ids.glyphCount);
  assert.equal(status.role, 'status');
  assert.equal(status.live, 'polite', 'the count is not said politely');
  await watchStatus(glimwax);
  const world = new ExpectedWorld(moving);
  // Three releases, a tick or more apart: the count goes 1, 2, 3 but is said once.
  for (const [x, y] of [[200, 200], [400, 300], [600, 250]]) {
    const glyph = world.release(x, y);
    await glimwax.click(x, y);
    await glimwax.waitForPicture((p) => p.locate(glyph.fill), `the glyph released at (${x}, ${y})`);
  }
  await glimwax.waitUntil(() => window.statusSaid.length > 0, null, 'the count to be said');
  // The glyphs move on, tick after tick; nothing more is said.
  await glimwax.waitForChanges(20);
  assert.deepEqual(await said(glimwax), ['3 glyphs']);
  // A removal: said again, once.
  await glimwax.rightClick(300, 400);
  await glimwax.waitUntil(() => window.statusSaid.length > 1, null, 'the new count to be said');
  await glimwax.waitForChanges(20);
  assert.deepEqual(await said(glimwax), ['3 glyphs', '2 glyphs']);
  assert.equal((await glimwax.accessibleOf(ids.glyphCount)).text, '2 glyphs');
});

pageTest('a count that goes back to what was said before is not said again', { seed: moving }, async (glimwax) => {
  await glimwax.click(200, 200);
  await glimwax.waitUntil((selector) => document.querySelector(selector).textContent === '1 glyph', ids.glyphCount, 'the count to be said');
  await watchStatus(glimwax);
  // One more and one less within the time the count takes to settle.
  await glimwax.click(400, 300);
  await glimwax.waitForChanges(1);
  await glimwax.rightClick(300, 400);
  await glimwax.waitForChanges(25);
  assert.deepEqual(await said(glimwax), [], 'a count that came back to the one said was said again');
});

pageTest('the end after File, Exit is said and takes the focus', { needs: ['cdp'] }, async (glimwax) => {
  await glimwax.press('Alt+f');
  await glimwax.waitFor(ids.fileItems);
  await glimwax.press('x');
  await glimwax.waitFor(ids.ended);
  const ended = await glimwax.accessibleOf(ids.ended);
  assert.equal(ended.role, 'status', 'the end is not a status that is said');
  assert.equal(ended.text, pageLines(resources).ended);
  assert.equal(ended.focused, true, 'the end does not have the focus');
  assert.equal(await glimwax.isShown(ids.canvas), false);
});
