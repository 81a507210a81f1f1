// The same world, the same picture: the fixture world (tests/support/picture_world.cpp)
// painted on a canvas by the page's own paint, and by real GDI under Wine in the windows
// preset's render tests. Canvas anti-aliases its paths and has other fonts than GDI, so
// the pictures are alike, not equal; how alike is what this measures:
//   - every glyph's interior: the same pixels in the same colour, and no pixel in the
//     fill colour on the canvas where GDI has none;
//   - every outline: each pixel of it within 1 px of the other picture's outline;
//   - every label: its ink starting within 1 px of the other picture's, and the
//     canvas's none beyond 1 px of GDI's (the faces differ: see the label check);
//     and, on the canvas, each label where the page's own face puts it: its ink's box
//     and centre as support/labels.mjs records them, within 1 px and half a pixel;
//   - every spoke: both ends within 1 px, and its ink, each pixel weighed by how much of
//     the rays' colour it carries, lying within a quarter pixel of GDI's (anti-aliasing
//     spreads a line's ink either side of it and leaves its middle where it was; a line
//     drawn half a pixel off moves it);
//   - and nothing drawn in one picture that the other lacks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { readBmp } from './support/bmp.mjs';
import { backgroundOf, comparePictures, labelInk, overlappingRegions } from './support/compare.mjs';
import { pageTest, sourceDir } from './support/glimwax.mjs';
import { boxSlack, centreSlack, labelInk as expectedInk } from './support/labels.mjs';
import { Picture } from './support/pixels.mjs';

const picturePage = process.env.GLIMWAX_PICTURE_PAGE ?? path.join(sourceDir, 'build/web/tests/browser/picture.html');
const windowsTree = process.env.GLIMWAX_WINDOWS_TREE || null;
const artifacts = process.env.GLIMWAX_ARTIFACTS ?? null;

// The run with fontconfig given no fonts (GLIMWAX_NO_FONTS, which CTest sets beside it)
// needs a browser whose own window can do without them.
const options = { mounts: { '/fixture/': picturePage }, page: '/fixture/picture.html', viewport: { width: 1100, height: 400 }, needs: process.env.GLIMWAX_NO_FONTS ? ['noFonts'] : [] };

// How far a spoke's ink lies from GDI's, in px, and how far it may.
const spokeLie = (spoke) => Math.hypot(spoke.across, spoke.along);
const spokeSlack = 0.25;

const describeBox = (box) => (box ? `${box.left}..${box.right} x ${box.top}..${box.bottom}` : 'none');

// The GDI picture: where the windows tree that this web tree names (GLIMWAX_WINDOWS_TREE,
// which CTest passes; the web preset names the windows preset's) records it in its cache.
function gdiPicturePath() {
  const make = `cmake --build ${windowsTree} && ctest --test-dir ${windowsTree} -R fixture_picture_tests`;
  assert.ok(windowsTree, 'this web tree names no windows tree: configure it with -DGLIMWAX_WINDOWS_TREE=<the windows build tree> (the web preset names build/windows)');
  const cache = path.join(windowsTree, 'CMakeCache.txt');
  assert.ok(fs.existsSync(cache), `the windows tree ${windowsTree} is not configured: configure it (cmake --preset windows, for build/windows), then ${make}`);
  const line = fs.readFileSync(cache, 'utf8').split(/\r?\n/).find((l) => l.startsWith('GLIMWAX_FIXTURE_PICTURE:'));
  assert.ok(line, `the windows tree ${windowsTree} records no GDI picture (GLIMWAX_FIXTURE_PICTURE in its cache): configure it again`);
  const picture = line.slice(line.indexOf('=') + 1);
  assert.ok(fs.existsSync(picture), `no GDI picture of the fixture world at ${picture}: ${make} makes it`);
  return picture;
}

// The GDI picture, and the world as the page built and painted it.
async function fixture(glimwax) {
  const gdiPicture = gdiPicturePath();
  const gdi = readBmp(gdiPicture);
  const world = await glimwax.fixtureWorld();
  // The same world: every glyph where the Windows build put it, as the same core with the
  // same draws and clock must; and not a picture left from an older fixture world.
  const gdiWorldFile = gdiPicture.replace(/\.bmp$/, '.json');
  assert.ok(fs.existsSync(gdiWorldFile), `no ${gdiWorldFile} beside the GDI picture: run the windows preset's fixture_picture_tests again`);
  assert.deepEqual(world, JSON.parse(fs.readFileSync(gdiWorldFile, 'utf8')), 'the browser built another fixture world than the one in the GDI picture (an older picture? run the windows preset\'s fixture_picture_tests again)');
  return { gdi, world };
}

pageTest('the fixture world on the canvas is the picture GDI painted of it', options, async (glimwax, t) => {
  const { gdi, world } = await fixture(glimwax);
  const canvas = await glimwax.picture();
  assert.equal(canvas.scale, 1);
  assert.deepEqual([canvas.width, canvas.height], [gdi.width, gdi.height], 'the two pictures differ in size');
  assert.deepEqual(overlappingRegions(world, gdi.width, gdi.height), [], 'the fixture world\'s glyphs crowd each other');

  const report = comparePictures(gdi, canvas, world);
  if (artifacts) {
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, 'picture-comparison.json'), JSON.stringify(report, null, 1));
    await glimwax.screenshot(path.join(artifacts, 'fixture-world-canvas.png'), '#canvas');
  }

  // The figures, for the record.
  let compared = 0;
  let gdiFill = 0;
  let sharedFill = 0;
  let worstOutline = 0;
  let worstLabel = 0;
  for (const glyph of report.glyphs) {
    compared += glyph.interior.compared;
    gdiFill += glyph.interior.gdiFill;
    sharedFill += glyph.interior.shared;
    const outline = Math.max(glyph.outline.gdiToCanvas.distance, glyph.outline.canvasToGdi.distance);
    const label = Math.max(glyph.label.gdiToCanvas.distance, glyph.label.canvasToGdi.distance);
    const edges = glyph.label.edges;
    worstOutline = Math.max(worstOutline, outline);
    worstLabel = Math.max(worstLabel, label);
    t.diagnostic(
      `${glyph.kind} at (${glyph.x}, ${glyph.y}): interior ${glyph.interior.compared} px compared, ` +
        `${glyph.interior.misses.length} differ; fill ${glyph.interior.gdiFill} px in GDI, ${glyph.interior.canvasFill} on canvas, ` +
        `${glyph.interior.shared} shared; outline ${glyph.outline.gdiPixels}/${glyph.outline.canvasPixels} px, within ${outline}; ` +
        `label ink ${glyph.label.gdiPixels}/${glyph.label.canvasPixels} px, each within ${label} of the other's, ` +
        `GDI ${describeBox(glyph.label.gdiBox)}, canvas ${describeBox(glyph.label.canvasBox)}` +
        (edges ? ` (edges ${edges.left}, ${edges.top}, ${edges.right}, ${edges.bottom})` : ''),
    );
  }
  const worstSpoke = Math.max(0, ...report.spokes.map((s) => Math.max(s.inner, s.outer)));
  const worstLie = Math.max(0, ...report.spokes.map(spokeLie));
  t.diagnostic(
    `${compared} interior pixels compared (of GDI's ${gdiFill} fill pixels ${sharedFill} are fill on the canvas too); outlines within ${worstOutline} px, label ink within ${worstLabel} px, ` +
      `${report.spokes.length} spokes' ends within ${worstSpoke} px and their ink within ${worstLie.toFixed(3)} px; drawn ${report.stray.gdiDrawn} px in GDI, ` +
      `${report.stray.canvasDrawn} on canvas, ${report.stray.canvasOnly.length + report.stray.gdiOnly.length} without a counterpart`,
  );

  assert.deepEqual(canvas.at(gdi.width - 1, 0).slice(0, 3), report.background, 'the canvas\'s background is not GDI\'s window colour');
  // The spokes first: spokes in another colour also lie across a label.
  assert.equal(report.spokes.length, 16, 'a fan has sixteen spokes');
  for (const spoke of report.spokes) {
    const ends = `GDI ${JSON.stringify(spoke.gdi)}, canvas ${JSON.stringify(spoke.canvas)}`;
    assert.ok(spoke.gdiPixels > 20 && spoke.canvasPixels > 20, `spoke ${spoke.spoke} is missing: ${spoke.gdiPixels} px in GDI, ${spoke.canvasPixels} on canvas`);
    assert.ok(spoke.inner <= 1, `spoke ${spoke.spoke}: inner ends ${spoke.inner} px apart: ${ends}`);
    assert.ok(spoke.outer <= 1, `spoke ${spoke.spoke}: outer ends ${spoke.outer} px apart: ${ends}`);
    assert.ok(spokeLie(spoke) <= spokeSlack, `spoke ${spoke.spoke}: its ink lies ${spoke.across.toFixed(2)} px across it and ${spoke.along.toFixed(2)} px along it from GDI's, more than ${spokeSlack} px off`);
  }
  for (const glyph of report.glyphs) {
    const name = `${glyph.kind} at (${glyph.x}, ${glyph.y})`;
    assert.ok(glyph.interior.compared > 0, `${name}: no interior to compare`);
    assert.deepEqual(glyph.interior.misses.slice(0, 5), [], `${name}: interior pixels in another colour (x, y, canvas colour)`);
    assert.equal(glyph.interior.canvasFillBeyond, 0, `${name}: the canvas fills pixels that GDI does not`);
    assert.ok(glyph.outline.gdiToCanvas.distance <= 1, `${name}: GDI's outline at ${glyph.outline.gdiToCanvas.at} is ${glyph.outline.gdiToCanvas.distance} px from the canvas's`);
    assert.ok(glyph.outline.canvasToGdi.distance <= 1, `${name}: the canvas's outline at ${glyph.outline.canvasToGdi.at} is ${glyph.outline.canvasToGdi.distance} px from GDI's`);
    // The label: where its ink starts, within 1 px, and none of the canvas's beyond 1 px
    // of GDI's. The faces differ (GDI's is the DC's default, the canvas's the page's
    // own), so the letters' own shapes and widths are figures here; where the page's
    // face puts them is the next test's.
    const { gdiBox, canvasBox, gdiPixels, canvasPixels } = glyph.label;
    assert.equal(gdiPixels > 0, canvasPixels > 0, `${name}: a label in one picture only (${gdiPixels} and ${canvasPixels} px of ink)`);
    if (gdiBox && canvasBox) {
      const boxes = `GDI ${describeBox(gdiBox)}, canvas ${describeBox(canvasBox)}`;
      assert.ok(Math.abs(canvasBox.left - gdiBox.left) <= 1, `${name}: the label's ink starts at other columns: ${boxes}`);
      assert.ok(Math.abs(canvasBox.top - gdiBox.top) <= 1, `${name}: the label's ink starts at other rows: ${boxes}`);
      assert.ok(canvasBox.right <= gdiBox.right + 1 && canvasBox.bottom <= gdiBox.bottom + 1, `${name}: the canvas's label reaches beyond GDI's: ${boxes}`);
    }
  }
  assert.deepEqual(report.stray.canvasOnly.slice(0, 10), [], 'drawn on the canvas with nothing in GDI\'s picture within 2 px');
  assert.deepEqual(report.stray.gdiOnly.slice(0, 10), [], 'drawn by GDI with nothing on the canvas within 2 px');
});

// The browser's own text drawing taken away: the page's labels are paths of its own
// letters, which need none of it.
const noText = () => {
  for (const name of ['fillText', 'strokeText', 'measureText']) {
    CanvasRenderingContext2D.prototype[name] = () => {
      throw new Error(`the page drew with ${name}`);
    };
  }
  delete window.FontFace;
};

// Each label in the page's own face, where its origin puts it: the same ink on any
// machine and in every engine, so a label drawn a pixel off its place, or in another
// face (the machine's), is seen; also with the browser's text drawing taken away. Needs
// no GDI picture.
for (const [how, preloads] of [['', []], [', with no text drawing of the browser\'s', [noText]]]) pageTest(`every label is drawn in the page's own face, where its origin puts it${how}`, { ...options, preloads }, async (glimwax, t) => {
  const world = await glimwax.fixtureWorld();
  const canvas = await glimwax.picture();
  const background = backgroundOf(canvas);
  const measured = world.map((glyph) => ({ glyph, ink: labelInk(canvas, glyph, background) })).filter(({ ink }) => ink.whole);
  assert.deepEqual([...new Set(measured.map(({ glyph }) => glyph.kind))].sort(), Object.keys(expectedInk).sort(), 'the fixture world shows every kind\'s label whole');
  for (const { glyph, ink } of measured) {
    const name = `${glyph.kind} at (${glyph.x}, ${glyph.y})`;
    const expected = expectedInk[glyph.kind];
    const box = ink.box ? [ink.box.left, ink.box.top, ink.box.right, ink.box.bottom] : null;
    t.diagnostic(`${name}: ink ${JSON.stringify(box)} centred at ${JSON.stringify(ink.centre)} from its origin; recorded ${JSON.stringify(expected.box)} and ${JSON.stringify(expected.centre)}`);
    assert.ok(box, `${name}: no label`);
    const says = `ink ${JSON.stringify(box)} centred at ${JSON.stringify(ink.centre)} from the label's origin, recorded ${JSON.stringify(expected.box)} centred at ${JSON.stringify(expected.centre)}`;
    assert.ok(
      Math.abs(ink.centre[0] - expected.centre[0]) <= centreSlack && Math.abs(ink.centre[1] - expected.centre[1]) <= centreSlack,
      `${name}: the label is not where its origin puts it (more than ${centreSlack} px off): ${says}`,
    );
    assert.ok(box.every((edge, i) => Math.abs(edge - expected.box[i]) <= boxSlack), `${name}: the label's ink is not the page's face's (an edge more than ${boxSlack} px off): ${says}`);
  }
});

// The comparison itself tells a picture one pixel off (its glyphs and its spokes), one without its fan's spokes, or
// one with its spokes' red and blue swapped, from the picture it was taken from.
pageTest('the comparison sees a world painted one pixel off, without its spokes or with their red and blue swapped', options, async (glimwax) => {
  const { gdi, world } = await fixture(glimwax);
  const exact = comparePictures(gdi, gdi, world);
  assert.ok(exact.glyphs.every((g) => g.interior.misses.length === 0 && g.outline.gdiToCanvas.distance === 0));
  assert.ok(exact.spokes.every((s) => s.inner === 0 && s.outer === 0 && spokeLie(s) === 0));
  assert.equal(exact.stray.gdiOnly.length + exact.stray.canvasOnly.length, 0);

  const shifted = Buffer.alloc(gdi.data.length, 255);
  for (let y = 0; y < gdi.height; y += 1) gdi.data.copy(shifted, (y * gdi.width + 1) * 4, y * gdi.width * 4, (y * gdi.width + gdi.width - 1) * 4);
  const off = comparePictures(gdi, new Picture(gdi.width, gdi.height, shifted), world);
  assert.deepEqual(off.glyphs.filter((g) => g.interior.canvasFillBeyond === 0).map((g) => g.kind), [], 'glyphs one pixel to the right pass the interior check');
  assert.deepEqual(off.spokes.filter((s) => spokeLie(s) <= spokeSlack).map((s) => s.spoke), [], 'spokes one pixel to the right pass the check of where their ink lies');

  // The spokes' pixels repainted: in the window's colour, or with red and blue swapped.
  const [red, green, blue] = world.find((glyph) => glyph.rays).rays.colour;
  assert.notEqual(red, blue, 'the fan\'s spokes are in a colour that a swap of red and blue leaves as it is');
  const repainted = (paint) => {
    const data = Buffer.from(gdi.data);
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === red && data[i + 1] === green && data[i + 2] === blue) paint(data, i);
    }
    return comparePictures(gdi, new Picture(gdi.width, gdi.height, data), world);
  };
  const bare = repainted((data, i) => data.fill(255, i, i + 3));
  assert.ok(bare.spokes.every((s) => s.canvasPixels === 0), 'spokes found where none are');
  assert.ok(bare.stray.gdiOnly.length > 1000, 'the missing fan is not seen as missing');
  const swapped = repainted((data, i) => {
    [data[i], data[i + 2]] = [blue, red];
  });
  assert.ok(swapped.spokes.every((s) => s.canvasPixels === 0), 'spokes with red and blue swapped are taken for the fan\'s');
});
