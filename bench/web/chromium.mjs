// The Chromium-only side of the browser's benchmarks, for bench/web/endurance: Debian's
// Chromium, headless, driven by playwright-core (the browser tests' npm packages,
// installed by scripts/setup, which download no browser), with the DevTools protocol's
// figures (the JS heap, the DOM, a frozen tab) that only Chromium gives. What does not
// depend on the engine is in common.mjs; bench/web/run drives every engine through
// engines.mjs.
import fs from 'node:fs';

import { chromiumOptions, chromiumPath } from '../../tests/browser/support/chromium.mjs';
import { programStarted } from '../../tests/browser/support/started.mjs';
import { sleep, toEnd } from './common.mjs';

export * from './common.mjs';

let playwright;
try {
  playwright = await import('playwright-core');
} catch (error) {
  console.error(`playwright-core is not installed: run scripts/setup (npm ci). ${error.message}`);
  process.exit(2);
}

export async function launch() {
  if (!fs.existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath}: scripts/setup installs Debian's chromium`);
  const browser = await playwright.chromium.launch(
    // The signals are ours: the browser ends with the server, after the figures so far.
    chromiumOptions({ handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false }),
  );
  toEnd('browser', () => browser.close());
  return browser;
}

// The main thread's figures from the DevTools protocol: TaskDuration is the time its
// tasks took, in seconds, since the page began.
export async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map(({ name, value }) => [name, value]));
}

// Waits until the program has started, as the browser tests take it: its first paint
// covers the canvas.
export async function waitForStart(page) {
  await page.waitForFunction(programStarted, '#canvas', { timeout: 30000 });
}

// n left clicks spread over the canvas, each in a tick of its own.
export async function fillWorld(page, n = 100) {
  const box = await page.locator('#canvas').boundingBox();
  for (let i = 0; i < n; i += 1) {
    await page.mouse.click(box.x + 5 + ((i * 131) % (box.width - 10)), box.y + 5 + ((i * 71) % (box.height - 10)));
    await sleep(115);
  }
}
