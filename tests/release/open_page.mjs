// Opens a glimwax.html as a person does who got it in the browser package: from disk
// (file://, as a double click opens it) in Debian's headless Chromium, driven by
// playwright-core (the browser tests' npm packages; no browser is downloaded). Passes
// when the program has started and painted, a real left click on the canvas releases
// a glyph there (the pixels around the point stop being the background), and nothing
// went wrong: no console error, no uncaught exception, no violation of the page's
// policy, no request but for the file itself.
//
//     node tests/release/open_page.mjs PAGE
//
// Exits 0 when it passes, 1 naming what failed, 2 when it cannot run. The browser ends
// with it, pass or fail.
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

import { chromiumOptions, chromiumPath } from '../browser/support/chromium.mjs';

const [file] = process.argv.slice(2);
if (!file || !fs.existsSync(file)) {
  console.error('usage: node tests/release/open_page.mjs PAGE (an existing glimwax.html)');
  process.exit(2);
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  console.error(`open_page: playwright-core is not installed (scripts/setup runs npm ci): ${error.message}`);
  process.exit(2);
}
if (!fs.existsSync(chromiumPath)) {
  console.error(`open_page: no Chromium at ${chromiumPath} (scripts/setup installs Debian's chromium)`);
  process.exit(2);
}

const patience = 20000;  // ms, for a machine busy with other builds
const url = pathToFileURL(fs.realpathSync(file)).href;
const faults = [];
const requests = [];
const click = { x: 300, y: 200 };  // canvas CSS pixels
const background = [255, 255, 255];

const browser = await chromium.launch(chromiumOptions());
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 620 } });
  await context.addInitScript(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) => window.violations.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') faults.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => faults.push(`uncaught in the page: ${error.message}`));
  page.on('crash', () => faults.push('the page crashed'));

  await page.goto(url);
  // Started: the first paint covers the canvas with the background.
  await page
    .waitForFunction(
      (colour) => {
        const canvas = document.getElementById('canvas');
        if (!canvas || !canvas.width || !canvas.height) return false;
        const pixel = canvas.getContext('2d').getImageData(0, 0, 1, 1).data;
        return pixel[3] === 255 && colour.every((c, i) => pixel[i] === c);
      },
      background,
      { timeout: patience, polling: 20 },
    )
    .catch(() => faults.push(`the program did not start within ${patience} ms: its canvas was never painted`));

  if (!faults.length) {
    const box = await page.locator('#canvas').boundingBox();
    await page.mouse.click(box.x + click.x + 0.5, box.y + click.y + 0.5);
    // A glyph is released at the next tick: some pixels around the point are its colours.
    await page
      .waitForFunction(
        ({ x, y, colour }) => {
          const canvas = document.getElementById('canvas');
          const scale = canvas.width / canvas.getBoundingClientRect().width;
          const size = Math.round(21 * scale);
          const data = canvas.getContext('2d').getImageData(Math.round((x - 10) * scale), Math.round((y - 10) * scale), size, size).data;
          let other = 0;
          for (let i = 0; i < data.length; i += 4) other += data[i] !== colour[0] || data[i + 1] !== colour[1] || data[i + 2] !== colour[2];
          return other > 60;
        },
        { ...click, colour: background },
        { timeout: patience, polling: 50 },
      )
      .catch(() => faults.push(`a left click at (${click.x}, ${click.y}) released no glyph there within ${patience} ms`));
  }
  const violations = await page.evaluate(() => window.violations).catch(() => ['(the page could not be asked)']);
  for (const violation of violations) faults.push(`policy violation: ${violation}`);
  for (const request of requests) if (request !== url && !request.startsWith('data:')) faults.push(`asked for ${request}`);
} catch (error) {
  faults.push(`open_page: ${error.message}`);
} finally {
  await browser.close();
}

for (const fault of faults) console.error(`${file}: ${fault}`);
if (!faults.length) console.log(`${url}: started from disk in headless Chromium; a click released a glyph`);
process.exit(faults.length ? 1 : 0);
