// The page at its edges. A browser that cannot run the program (script off, no
// WebAssembly, or a policy stricter than the page's that will not let it compile) shows
// in the page why and what to use instead, with no menu bar or canvas over it. A canvas
// whose context the browser lost and gave back empty is painted again at once, also
// while a menu or the About box holds the world still.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, poll, sourceDir } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';
import { readResources } from './support/resources.mjs';

const { title } = readResources(sourceDir);

const cannotRun = [
  { name: 'with script turned off', options: { javaScriptEnabled: false }, says: [/needs JavaScript/, /turned off/, /Turn it on/, /another browser/] },
  { name: 'without WebAssembly', options: { webAssembly: false, start: false }, says: [/cannot start/, /needs WebAssembly/, /Open the page in/] },
  {
    // As in a browser without the policy's 'wasm-unsafe-eval': it refuses to compile the
    // program.
    name: 'under a policy that does not let it compile the program',
    options: { policy: "script-src 'unsafe-inline'", start: false },
    says: [/cannot start/, /needs WebAssembly/, /Open the page in/],
    // The refusal itself, which some engines report as an error of the page: the test's
    // own doing.
    provoked: /Content.Security.Policy.*(WebAssembly|wasm-unsafe-eval)/,
  },
];

for (const { name, options, says, provoked } of cannotRun) {
  pageTest(`${name}, the page says why the program cannot run and what to use instead`, options, async (glimwax) => {
    // The one line, once the page has settled on it (the start fails asynchronously).
    let lines;
    await poll('one line saying why the program cannot run', 10000, async () => {
      lines = await glimwax.shownLines();
      return lines.length === 1 && lines[0].length > 40;
    }, { then: () => `the page shows ${JSON.stringify(lines)}` });
    assert.ok(lines[0].startsWith(title), `"${lines[0]}" does not name ${title}`);
    for (const word of says) assert.match(lines[0], word);
    for (const selector of [ids.menubar, ids.canvas]) assert.equal(await glimwax.isShown(selector), false, `${selector} shows over the message`);
    if (provoked) await glimwax.forgiveProblems((line) => !provoked.test(line));
  });
}

const seed = findSeed((w) => distinct(w.release(0, 0).fill));

const holds = [
  { name: 'while the world runs', hold: async () => {}, release: async () => {} },
  {
    name: 'with the About box open',
    hold: async (glimwax) => {
      await glimwax.openMenu('Help');
      await glimwax.clickOn(ids.about);
      await glimwax.waitFor(`${ids.aboutBox}[open]`);
    },
    release: (glimwax) => glimwax.press('Escape'),
  },
  {
    name: 'with the File menu open',
    hold: (glimwax) => glimwax.openMenu('File'),
    release: (glimwax) => glimwax.press('Escape'),
  },
];

for (const { name, hold, release } of holds) {
  pageTest(`a lost canvas context is painted again as soon as it is restored, ${name}`, { seed }, async (glimwax) => {
    const glyph = new ExpectedWorld(seed).release(300, 200);
    await glimwax.click(300, 200);
    await waitForGlyph(glimwax, glyph.fill, 300, 200);
    await hold(glimwax);

    assert.equal(await glimwax.loseCanvasContext(), 0, 'the canvas kept its picture through the loss: the test dropped nothing');
    await glimwax.restoreCanvasContext();
    await glimwax.waitForPicture((p) => p.at(0, 0)[3] === 255 && p.at(p.width - 1, p.height - 1)[3] === 255 && p.locate(glyph.fill), `the picture painted again after the context came back, ${name}`);
    await release(glimwax);
  });
}
