// tolvar grade's viewer on a picture larger than the view: 1:1 shows the picture's own pixels, rendered for the
// part in view; a short pan needs no new picture; the readout gives the full picture's pixel, graded, and
// follows the grade. Debian's chromium through playwright-core; run by ctest with TOLVAR_CLI naming the tool.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./support');

const tool = process.env.TOLVAR_CLI;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvar-viewer-'));
const picture = path.join(folder, 'large.ppm');
const kWidth = 3000, kHeight = 2000;
let server, context, page;

// Neighbours unlike each other, so a pixel off by one shows.
function writePicture() {
  const pixels = Buffer.alloc(kWidth * kHeight * 3);
  for (let y = 0; y < kHeight; y++)
    for (let x = 0; x < kWidth; x++) pixels.set([(x * 7 + y * 3) & 255, (x ^ y) & 255, (x * 255 / kWidth) | 0], (y * kWidth + x) * 3);
  fs.writeFileSync(picture, Buffer.concat([Buffer.from(`P6\n${kWidth} ${kHeight}\n255\n`), pixels]));
}

const settled = () => support.settled(page);

before(async () => {
  assert.ok(tool, 'TOLVAR_CLI names the built tolvar tool');
  writePicture();
  ({ server, context, page } =
    await support.openGradePage(tool, [picture, '--grade', path.join(folder, 'large.grade')], folder));
});

after(async () => {
  if (context) await context.close();
  if (server) assert.strictEqual(await support.stopGrade(server), 0);
  fs.rmSync(folder, { recursive: true, force: true });
});

// The readout at this point of the page, once exact, and the graded canvas's pixel there.
async function readAt(x, y) {
  await page.mouse.move(x, y);
  await page.waitForFunction(() => document.getElementById('readout').dataset.exact);
  await settled();
  const text = await page.locator('#readout').textContent();
  const found = text.match(/^x (\d+) y (\d+) · before (\d+) (\d+) (\d+) · after (\d+) (\d+) (\d+)$/);
  assert.ok(found, text);
  const [px, py] = [Number(found[1]), Number(found[2])];
  // The canvas's pixel that shows the readout's picture pixel, through the part of the picture it holds.
  const shown = await page.evaluate(({ px, py }) => {
    const canvas = document.getElementById('after');
    const part = previews.graded.region;
    const cx = Math.floor((px + 0.5 - part.x) / part.width * canvas.width), cy = Math.floor((py + 0.5 - part.y) / part.height * canvas.height);
    return Array.from(canvas.getContext('2d').getImageData(cx, cy, 1, 1).data.slice(0, 3));
  }, { px, py });
  return { at: [px, py], before: found.slice(3, 6).map(Number), after: found.slice(6, 9).map(Number), shown,
           came: [(px * 7 + py * 3) & 255, (px ^ py) & 255, (px * 255 / kWidth) | 0] };
}

test('1:1 shows the picture\'s own pixels, rendered for the part in view, and the readout reads them exactly', async () => {
  await support.openGroup(page, 'Basic Correction');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0.6');
  await settled();
  await page.locator('#actualSize').click();
  await page.waitForTimeout(200);
  await settled();
  const shape = await page.evaluate(() => {
    const canvas = document.getElementById('after');
    return { width: canvas.width, height: canvas.height, shownWidth: canvas.getBoundingClientRect().width * devicePixelRatio };
  });
  assert.ok(shape.width < kWidth && shape.height < kHeight, 'a part of the picture: ' + JSON.stringify(shape));
  assert.ok(Math.abs(shape.shownWidth - shape.width) < 1, 'one canvas pixel on one screen pixel: ' + JSON.stringify(shape));
  const view = await page.locator('#view').boundingBox();
  for (const [u, v] of [[0.5, 0.5], [0.1, 0.1], [0.9, 0.85]]) {
    const read = await readAt(view.x + view.width * u, view.y + view.height * v);
    assert.deepStrictEqual(read.before, read.came, 'before the grade, at ' + read.at);
    assert.deepStrictEqual(read.after, read.shown, 'the picture shown is the grade\'s, at ' + read.at);
    assert.notDeepStrictEqual(read.after, read.before);
  }
});

test('a short pan moves the pixels already there without a new picture; the readout follows the grade', async () => {
  const view = await page.locator('#view').boundingBox();
  const centre = { x: view.x + view.width / 2, y: view.y + view.height / 2 };
  const first = await readAt(centre.x, centre.y);
  const asked = [];
  const listen = (request) => { if (request.url().includes('api/preview')) asked.push(request.url()); };
  page.on('request', listen);
  await page.mouse.down();
  await page.mouse.move(centre.x - 30, centre.y - 20, { steps: 5 });
  await page.mouse.up();
  await page.waitForTimeout(200);
  await settled();
  page.off('request', listen);
  assert.deepStrictEqual(asked, [], 'within the border rendered around the view');
  const moved = await readAt(centre.x - 30, centre.y - 20);
  assert.deepStrictEqual(moved.at, first.at, 'the pixel moved with the pan');
  assert.deepStrictEqual(moved.after, moved.shown);
  // A change of the grade reads the pixel under the cursor again, with no move of the mouse.
  await page.locator('input[type="range"][data-key="Exposure"]').fill('-1');
  await page.waitForFunction((before) => !document.getElementById('readout').textContent.endsWith(before), first.after.join(' '));
  const regraded = await readAt(centre.x - 30, centre.y - 20);
  assert.deepStrictEqual(regraded.after, regraded.shown);
  assert.notDeepStrictEqual(regraded.after, first.after);
  // A pan past the border brings the part now in view.
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  await page.mouse.move(centre.x - 500, centre.y - 300, { steps: 5 });
  await page.mouse.up();
  await page.waitForTimeout(200);
  await settled();
  const far = await readAt(view.x + 20, view.y + 20);
  assert.deepStrictEqual(far.after, far.shown, 'at ' + far.at);
});

test('the scopes dock under the picture: in a small window with all four on, none covers the picture or is cut off', async () => {
  await page.setViewportSize({ width: 800, height: 600 });
  await page.locator('#fit').click();
  const names = ['Waveform', 'Parade', 'Vectorscope', 'Histogram'];
  for (const name of names) await page.locator(`input[data-scope="${name}"]`).check();
  await page.waitForTimeout(200);
  await settled();
  const rects = () => page.evaluate((names) => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return { picture: rect('after'), view: rect('view'), dock: rect('scopes'), window: [innerWidth, innerHeight],
             scopes: names.map((name) => rect('scope' + name)) };
  }, names);
  const inside = (r, box) => r.left >= box.left - 0.5 && r.top >= box.top - 0.5 && r.right <= box.right + 0.5 && r.bottom <= box.bottom + 0.5;
  const check = (shown) => {
    assert.ok(shown.picture.bottom <= shown.dock.top + 0.5, 'the picture ends above the scopes: ' + JSON.stringify(shown));
    for (const scope of shown.scopes) {
      assert.ok(scope.width > 20 && inside(scope, shown.dock), 'a scope inside its dock: ' + JSON.stringify(scope));
      assert.ok(scope.right <= shown.window[0] && scope.bottom <= shown.window[1], 'in the window: ' + JSON.stringify(scope));
    }
  };
  const docked = await rects();
  check(docked);
  // The line above the scopes makes them shorter (or taller); the picture fits the view left.
  const line = await page.locator('#scopeSplitter').boundingBox();
  await page.mouse.move(line.x + line.width / 2, line.y + 2);
  await page.mouse.down();
  await page.mouse.move(line.x + line.width / 2, line.y + 62, { steps: 4 });
  await page.mouse.up();
  await page.waitForTimeout(200);
  await settled();
  const shorter = await rects();
  assert.ok(Math.abs(shorter.dock.height - (docked.dock.height - 60)) < 2, JSON.stringify([docked.dock, shorter.dock]));
  assert.ok(shorter.view.height > docked.view.height + 50);
  check(shorter);
  // A click on the vectorscope zooms it: the next scopes are measured at 2x.
  const asked = page.waitForRequest((request) => request.url().includes('vectorZoom=2'));
  await page.locator('#scopeVectorscope').click();
  await asked;
  await settled();
  assert.strictEqual(await page.locator('#scopeVectorscope').getAttribute('data-zoom'), '2');
  for (const name of names) await page.locator(`input[data-scope="${name}"]`).uncheck();
  assert.strictEqual(await page.locator('#scopes').isHidden(), true, 'no dock without a scope');
});

test('a wide dock gives the waveform more than 256 columns; zoomed in, the scopes measure the view or the whole frame', async () => {
  await page.setViewportSize({ width: 1600, height: 900 });
  await page.locator('#fit').click();
  await page.locator('input[data-scope="Waveform"]').check();
  await settled();
  const columns = await page.locator('#scopeWaveform').evaluate((canvas) => canvas.width);
  assert.ok(columns > 256, 'the waveform has ' + columns + ' columns');
  // At 1:1 the picture sent is the part in view; the scopes measure it, or asked, the whole frame reduced.
  const measured = async (of) => {
    const answer = page.waitForResponse((response) => response.url().includes('api/preview') && response.url().includes('scopesOf=' + of));
    await page.locator('#scopesOf').selectOption(of);
    const headers = (await answer).headers();
    await settled();
    return [Number(headers['x-scope-pixels']), Number(headers['x-width']) * Number(headers['x-height'])];
  };
  await page.locator('#actualSize').click();
  await settled();
  const [view, sent] = await measured('view');
  assert.strictEqual(view, sent, 'the view: the picture sent');
  const [frame] = await measured('frame');
  assert.strictEqual(frame, 1920 * 1280, 'the whole frame, reduced');
  await page.locator('#scopesOf').selectOption('view');
  await page.locator('input[data-scope="Waveform"]').uncheck();
  await page.locator('#fit').click();
  await settled();
});

test('a reduced preview says Sharpen is shown approximately; 1:1, or no Sharpen, says nothing', async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await support.openGroup(page, 'Creative');
  const notice = page.locator('#approximate');
  const cases = [
    ['Sharpen at fit', '40', '#fit', true],
    ['Sharpen at 1:1', '40', '#actualSize', false],
    ['no Sharpen at fit', '0', '#fit', false],
  ];
  for (const [what, sharpen, zoom, shown] of cases) {
    await page.evaluate((value) => setControl('Sharpen', value), sharpen);
    await page.locator(zoom).click();
    await page.waitForTimeout(200);
    await settled();
    assert.strictEqual(await notice.isVisible(), shown, what);
  }
});
