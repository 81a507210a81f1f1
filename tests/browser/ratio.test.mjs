// Any zoom and any pixel ratio: the canvas's backing store is the device pixels it covers,
// so that the picture on screen is the backing store pixel for pixel (a screenshot of the
// canvas is what getImageData reads), it follows a new ratio that comes without a new
// size, and a click lands on its point.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, poll } from './support/glimwax.mjs';
import { readPng } from './support/png.mjs';

// Two releases at rest, of one kind, in colours apart: the first at the keyboard's
// crosshair (a point known exactly), the second by a click. The picture stays put.
const seed = findSeed((w) => {
  const [first, second] = [w.release(0, 0), w.release(0, 0)];
  return first.speed === 0 && second.speed === 0 && first.kind === second.kind && distinct(first.fill) && distinct(second.fill, [first.fill]);
});

// The device pixels the canvas covers: its edges, in CSS px, snapped to the device pixel
// each falls in as the browser's compositor snaps them, and the ResizeObserver's
// device-pixel-content-box where the browser gives one that agrees (an emulated ratio,
// as a browser's device mode has, may give CSS pixels there); its backing store's size.
async function sizes(glimwax) {
  return glimwax.evaluate(
    (selector) =>
      new Promise((resolve) => {
        const canvas = document.querySelector(selector);
        const observer = new ResizeObserver((entries) => {
          observer.disconnect();
          const ratio = window.devicePixelRatio;
          const box = canvas.getBoundingClientRect();
          const snap = (from, to) => Math.round(to * ratio) - Math.round(from * ratio);
          const observed = entries[0].devicePixelContentBoxSize?.[0];
          resolve({
            device: [snap(box.left, box.right), snap(box.top, box.bottom)],
            observed: observed ? [observed.inlineSize, observed.blockSize] : null,
            store: [canvas.width, canvas.height],
            css: [box.width, box.height, box.top],
            ratio,
          });
        });
        // An engine without that box (WebKit) refuses it: its content box then.
        try {
          observer.observe(canvas, { box: 'device-pixel-content-box' });
        } catch {
          observer.observe(canvas);
        }
      }),
    ids.canvas,
  );
}

// Waits, bounded, until the backing store is the device pixels the canvas covers and its
// top edge falls on a device pixel; says what it saw if that never came.
async function storeInDevicePixels(glimwax, what) {
  try {
    return { seen: await expectStoreInDevicePixels(glimwax, what), problem: null };
  } catch (error) {
    return { problem: error.message };
  }
}

async function expectStoreInDevicePixels(glimwax, what) {
  let seen;
  return poll(`${what}: the canvas's top edge on a device pixel and its backing store in device pixels`, 5000, async () => {
    seen = await sizes(glimwax);
    const agrees = (size) => size && Math.abs(size[0] - seen.device[0]) <= 1 && Math.abs(size[1] - seen.device[1]) <= 1;
    const device = agrees(seen.observed) ? seen.observed : seen.device;
    const onPixel = Math.abs(seen.css[2] * seen.ratio - Math.round(seen.css[2] * seen.ratio)) < 0.01;
    return onPixel && seen.store[0] === device[0] && seen.store[1] === device[1] ? seen : null;
  }, { then: () => `the canvas's top edge is at ${(seen.css[2] * seen.ratio).toFixed(2)} device pixels; the backing store is ${seen.store.join(' x ')}, the canvas covers ${seen.device.join(' x ')} device pixels (${seen.css.map((v) => v.toFixed(2)).join(' x ')} CSS px at ${seen.ratio}; the observer says ${seen.observed})` });
}

// The canvas as the screen shows it (a screenshot of the page, device pixels) against
// what its backing store holds: the screenshot's pixels at the canvas's place, found
// within a device pixel of where its CSS box puts it, must be the store's own. A window
// of a fractional number of device pixels (an emulated one, in CSS px) shows all but the
// canvas's last row or column, which lies a part beyond it: what is shown is compared.
// Returns the largest difference of a colour channel anywhere, and the mean one over
// the pixels that are not white, where a resampled copy differs most.
// A loaded machine can show the screen a frame behind what the page has drawn, a few
// pixels off; a screen that resamples the canvas is off at every screenshot. So up to
// three are taken, and the first that shows the store, or else the closest, is returned.
async function screenAgainstStore(glimwax, label) {
  // Nothing over the canvas: no crosshair, no focus ring.
  await glimwax.evaluate(() => document.activeElement?.blur());
  await glimwax.waitUntil((selector) => document.querySelector(selector).hidden, ids.crosshair, 'the crosshair to go');
  let closest = null;
  for (let shots = 1; shots <= 3; shots += 1) {
    const seen = await shotAgainstStore(glimwax, label);
    if (!closest || seen.most < closest.most) closest = seen;
    closest.shots = shots;
    if (seen.most <= 2) break;
    await new Promise((resolved) => setTimeout(resolved, 200));
  }
  return closest;
}

async function shotAgainstStore(glimwax, label) {
  const before = await glimwax.picture();
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'glimwax-ratio-')), `${label}.png`);
  try {
    await glimwax.screenshot(file);
    const shot = readPng(file);
    const after = await glimwax.picture();
    assert.ok(after.equals(before), 'the picture changed while the screenshot was taken');
    const box = await glimwax.canvasBox();
    const ratio = await glimwax.evaluate(() => window.devicePixelRatio);
    const [w, h] = [before.canvasWidth, before.canvasHeight];
    let best = null;
    for (const dy of [-1, 0, 1]) {
      for (const dx of [-1, 0, 1]) {
        const left = Math.round(box.x * ratio) + dx;
        const top = Math.round(box.y * ratio) + dy;
        if (left < 0 || top < 0 || left + w > shot.width + 1 || top + h > shot.height + 1) continue;
        let sum = 0;
        let most = 0;
        let inked = 0;
        for (let y = 0; y < Math.min(h, shot.height - top); y += 1) {
          for (let x = 0; x < Math.min(w, shot.width - left); x += 1) {
            const s = ((top + y) * shot.width + left + x) * 4;
            const c = (y * w + x) * 4;
            const held = before.data;
            const ink = held[c] !== 255 || held[c + 1] !== 255 || held[c + 2] !== 255;
            if (ink) inked += 1;
            for (let k = 0; k < 3; k += 1) {
              const d = Math.abs(shot.data[s + k] - held[c + k]);
              if (ink) sum += d;
              most = Math.max(most, d);
            }
          }
        }
        const result = { dx, dy, mean: inked ? sum / (inked * 3) : 0, most, inked };
        if (!best || result.most < best.most || (result.most === best.most && result.mean < best.mean)) best = result;
      }
    }
    assert.ok(best, `the screenshot (${shot.width} x ${shot.height}) does not hold the canvas's ${w} x ${h} device pixels`);
    assert.ok(best.inked > 0, 'nothing is drawn on the canvas to compare');
    return best;
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

// Releases the first glyph at the crosshair (the canvas's centre) and the second by a
// click at (x, y) CSS px; returns where the click landed, by the second glyph's fill
// against the first's: the same kind drawn at the same ratio, so the shape's own offsets
// cancel.
async function clickLanding(glimwax, x, y) {
  const first = await glimwax.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    return [canvas.clientWidth >> 1, canvas.clientHeight >> 1];
  }, ids.canvas);
  await glimwax.evaluate((selector) => document.querySelector(selector).focus(), ids.canvas);
  await glimwax.press('Insert');
  const expected = new ExpectedWorld(seed);
  const [a, b] = [expected.release(...first), expected.release(x, y)];
  const seenA = await glimwax.waitForPicture((p) => p.locate(a.fill), 'the glyph released at the crosshair');
  await glimwax.click(x, y);
  const seenB = await glimwax.waitForPicture((p) => p.locate(b.fill), 'the glyph released by the click');
  // Both whole on the canvas: the shape is the same, so are its pixel counts, but for
  // where its edges fall between device pixels.
  const again = await glimwax.picture();
  const [fa, fb] = [again.locate(a.fill), again.locate(b.fill)];
  assert.ok(Math.abs(fa.count - fb.count) <= fa.count * 0.25, `the two glyphs differ in size: ${fa.count} and ${fb.count} pixels (${JSON.stringify([seenA, seenB])})`);
  return { x: first[0] + fb.x - fa.x, y: first[1] + fb.y - fa.y };
}

// Each ratio, and a browser zoom of 200 %, at window sizes whose canvas edge falls
// between device pixels as well as on them (a height of 658 or 659 CSS px puts the
// canvas's bottom half-way through a device pixel at 1.5 on one of them).
const displays = [
  ...[1.25, 1.5, 2, 3].flatMap((ratio) => [
    { what: `at a pixel ratio of ${ratio}`, deviceScaleFactor: ratio, viewport: { width: 1016, height: 659 } },
    { what: `at a pixel ratio of ${ratio}, one CSS px taller and wider`, deviceScaleFactor: ratio, viewport: { width: 1017, height: 660 } },
  ]),
  { what: 'at a browser zoom of 200 %', deviceScaleFactor: 1, viewport: { width: 1016, height: 659 }, zoom: 2 },
  { what: 'at a browser zoom of 200 % on a ratio of 1.25', deviceScaleFactor: 1.25, viewport: { width: 1017, height: 660 }, zoom: 2 },
];

for (const { what, deviceScaleFactor, viewport, zoom } of displays) {
  pageTest(`${what} the canvas on screen is its backing store pixel for pixel, and a click lands on its point`, { seed, deviceScaleFactor, viewport, needs: zoom ? ['cdp'] : [] }, async (glimwax) => {
    if (zoom) {
      await glimwax.emulate({ zoom });
      await glimwax.waitUntil((r) => window.devicePixelRatio === r, deviceScaleFactor * zoom, `the ratio of ${deviceScaleFactor * zoom}`);
    }
    const store = await storeInDevicePixels(glimwax, what);
    // A point whose CSS pixel starts between device pixels at every fractional ratio.
    const [x, y] = [151, 87];
    const landed = await clickLanding(glimwax, x, y);
    const off = Math.hypot(landed.x - x, landed.y - y);
    assert.ok(off <= 1, `a click at (${x}, ${y}) landed at (${landed.x.toFixed(2)}, ${landed.y.toFixed(2)}), ${off.toFixed(2)} CSS px away`);
    const screen = await screenAgainstStore(glimwax, `ratio-${deviceScaleFactor}-${zoom ?? 1}`);
    assert.ok(screen.most <= 2, `the canvas on screen is not its backing store: ${screen.mean.toFixed(2)} per channel on average over ${screen.inked} inked pixels, ${screen.most} at most (the closest of ${screen.shots} screenshots)`);
    assert.ok(store.problem === null, store.problem);
  });
}

// A new ratio that comes with no new size (a zoom of the screen, or the window taken to
// another screen): the backing store follows, and the picture is still the store's.
for (const [from, to] of [[1, 1.5], [2, 1.25], [1.25, 3]]) {
  pageTest(`from a ratio of ${from} to ${to} with no resize, the backing store follows in device pixels`, { seed, deviceScaleFactor: from, needs: ['cdp'], preloads: [() => { window.resizesSeen = 0; window.addEventListener('resize', () => { window.resizesSeen += 1; }); }] }, async (glimwax) => {
    await expectStoreInDevicePixels(glimwax, `at ${from}`);
    await glimwax.click(200, 150);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], { left: 180, top: 130, right: 221, bottom: 171 }) > 0, 'the glyph released by the click');
    const windowSize = () => glimwax.evaluate(() => [window.innerWidth, window.innerHeight]);
    const before = await windowSize();
    await glimwax.emulate({ ratio: to });
    await glimwax.waitUntil((r) => window.devicePixelRatio === r, to, `the ratio of ${to}`);
    assert.deepEqual(await windowSize(), before, 'the window\'s size changed with the ratio');
    assert.equal(await glimwax.evaluate(() => window.resizesSeen), 0, 'the window said it was resized');
    await expectStoreInDevicePixels(glimwax, `from ${from} to ${to}`);
    const screen = await screenAgainstStore(glimwax, `ratio-${from}-to-${to}`);
    assert.ok(screen.most <= 2, `the canvas on screen is not its backing store: ${screen.mean.toFixed(2)} per channel on average over ${screen.inked} inked pixels, ${screen.most} at most (the closest of ${screen.shots} screenshots)`);
  });
}
