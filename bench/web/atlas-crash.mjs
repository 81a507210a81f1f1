// Runs bench/web/atlas-crash.html in one engine and reads parts of its canvas
// (getImageData of 51 by 51 pixels, as the browser tests read a glyph's surroundings) as
// fast as the driver answers, for a while in each canvas mode, and says whether the page
// lived through it:
//
//     node bench/web/atlas-crash.mjs [ENGINE] [--seconds N] [--tries N]
//
// ENGINE is webkit (the default), chromium or firefox. In WebKitGTK 2.50.6 on a machine
// with no GPU and a load average above 20 the page's process crashed within a minute in
// its default mode, where the canvas draws through OpenGL (Mesa's llvmpipe); with every
// canvas in memory it did not. The engine and the server end with it on every path.
import path from 'node:path';

import { endAll, endOnSignals, sleep, sourceDir, startServer } from './common.mjs';
import { engineNames, launchEngine, openSession } from './engines.mjs';

const args = process.argv.slice(2);
let engineName = 'webkit';
let seconds = 60;
let tries = 3;
for (let i = 0; i < args.length; i += 1) {
  if (engineNames.includes(args[i])) engineName = args[i];
  else if (args[i] === '--seconds' && Number(args[i + 1]) > 0) seconds = Number(args[++i]);
  else if (args[i] === '--tries' && Number(args[i + 1]) > 0) tries = Number(args[++i]);
  else {
    console.error(`usage: node bench/web/atlas-crash.mjs [${engineNames.join('|')}] [--seconds N] [--tries N]`);
    process.exit(2);
  }
}
endOnSignals();

let status = 0;
try {
  const server = await startServer({ '/repro/': path.join(sourceDir, 'bench/web') });
  const browser = await launchEngine(engineName);
  for (const mode of ['default', 'memory']) {
    for (let attempt = 1; attempt <= tries; attempt += 1) {
      const problems = [];
      const page = await openSession(browser, server, { width: 1000, height: 600 }, problems);
      await page.goto(`${server.origin}/repro/atlas-crash.html?mode=${mode}`);
      const start = Date.now();
      let reads = 0;
      let ended = null;
      while (Date.now() - start < seconds * 1000) {
        try {
          await page.evaluate(() => {
            const canvas = document.getElementById('canvas');
            const x = Math.floor(Math.random() * 949);
            const y = Math.floor(Math.random() * 549);
            return canvas.getContext('2d').getImageData(x, y, 51, 51).data.length;
          });
          reads += 1;
        } catch (error) {
          ended = error.message.split('\n')[0];
          break;
        }
        await sleep(5);
      }
      const paints = ended ? null : await page.evaluate(() => window.paints);
      const took = ((Date.now() - start) / 1000).toFixed(1);
      console.log(`${engineName}, ${mode} mode, try ${attempt}: ${ended ? `the page ended after ${took} s and ${reads} reads: ${ended}` : `lived ${took} s, ${paints} paints, ${reads} reads`}`);
      if (ended) status = 1;
      await page.close('atlas-crash.html').catch(() => {});
    }
  }
  await browser.close();
} catch (error) {
  console.error(`atlas-crash: ${error.stack ?? error}`);
  status = 1;
} finally {
  await endAll();
}
process.exit(status);
