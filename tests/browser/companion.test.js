// tolvar grade --companion's page as the effect's companion, in a real browser: stills, the comparison view,
// snapshots and faces, each made by the effect through the companion's files in the user's cache folder.
// Run by ctest with TOLVAR_CLI naming the built tool.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./support');

const tool = process.env.TOLVAR_CLI;
// A portrait with one face, which scripts/setup installs with python3-skimage.
const astronaut = '/usr/lib/python3/dist-packages/skimage/data/astronaut.png';
const skip = fs.existsSync(astronaut) ? false : astronaut + ' is missing (scripts/setup installs python3-skimage)';
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvar-companion-browser-'));
const picture = path.join(folder, 'astronaut.png');
const home = path.join(folder, 'home');
const cache = path.join(home, 'Library/Caches/TolvarColor');
const lutFolder = path.join(folder, 'luts');
let server, address, context, page;

const settled = () => support.settled(page);
const inCache = (name) => path.join(cache, name);

// LUT 1 turns every colour into its opposite, so a look preview through it cannot pass for the picture.
function writeLut() {
  fs.mkdirSync(lutFolder);
  const rows = [];
  for (let b = 0; b < 2; b++) for (let g = 0; g < 2; g++) for (let r = 0; r < 2; r++) rows.push(`${1 - r} ${1 - g} ${1 - b}`);
  fs.writeFileSync(path.join(lutFolder, '1.lut'), 'LUT_3D_SIZE 2\n' + rows.join('\n') + '\n');
}

// A raw-byte PPM's size and mean byte.
function ppm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 32).match(/^P6\n(\d+) (\d+)\n255\n/);
  assert.ok(header, file + ' is a PPM as the effect writes it');
  const pixels = bytes.subarray(header[0].length);
  let sum = 0;
  for (const byte of pixels) sum += byte;
  return { width: Number(header[1]), height: Number(header[2]), mean: sum / pixels.length, pixels };
}

const canvasSize = () => page.evaluate(() => [after.width, after.height]);
const pixelAt = (x, y) => page.evaluate(([x, y]) =>
  Array.from(after.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), [x, y]);
const shownPixels = () => page.evaluate(() => Array.from(after.getContext('2d').getImageData(0, 0, after.width, after.height).data).join(','));

// The page's "Key Set Color" as RRGGBB.
const setColor = () => page.evaluate(async () => {
  const values = await (await fetch('api/values')).json();
  return values.values[state.controls.findIndex((control) => control && control.key === 'Key Set Color')];
});

async function imagesLoaded(selector) {
  await page.waitForFunction((selector) => Array.from(document.querySelectorAll(selector))
    .every((image) => image.complete && image.naturalWidth > 0), selector);
}

before(async () => {
  if (skip) return;
  assert.ok(tool, 'TOLVAR_CLI names the built tolvar tool');
  fs.copyFileSync(astronaut, picture);
  writeLut();
  ({ server, address, context, page } = await support.openGradePage(tool, [picture, '--companion'], folder,
    { ...process.env, HOME: home, TOLVAR_LUT_DIR: lutFolder }));
});

after(async () => {
  if (context) await context.close();
  if (server) assert.strictEqual(await support.stopGrade(server), 0, 'Ctrl-C stops tolvar grade cleanly');
  fs.rmSync(folder, { recursive: true, force: true });
});

test('Grab still keeps the frame as graded, captured by the effect, in a gallery of named, numbered, deletable stills', { skip }, async () => {
  await page.locator('#stillName').fill('hero');
  await page.locator('#grabStill').click();
  await page.waitForSelector('#stills figure[data-still="1"]');
  assert.strictEqual(await page.locator('#stills figure[data-still="1"] figcaption span').textContent(), '1 · hero');
  const plain = ppm(inCache('reference-1.ppm'));
  assert.deepStrictEqual([plain.width, plain.height], [512, 512], 'the whole frame, as the effect captures it');

  // The still is the frame as graded: brighter after Exposure goes up.
  await support.openGroup(page, 'Basic Correction');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();
  await page.locator('#grabStill').click();
  await page.waitForSelector('#stills figure[data-still="2"]');
  assert.strictEqual(await page.locator('#stills figure[data-still="2"] figcaption span').textContent(), '2 · Still 2');
  assert.ok(ppm(inCache('reference-2.ppm')).mean > plain.mean + 20, 'the second still carries the grade');
  await imagesLoaded('#stills img');

  // A deleted still leaves the gallery and the cache folder, and later renders do not make it again.
  // A still keeps the grade it was grabbed with: applied to the frame, it puts that grade back, one step to undo.
  const exposure = async () => (await page.evaluate(async () => (await fetch('api/grade')).text())).match(/^Exposure=(.*)$/m)?.[1];
  await page.locator('input[type="range"][data-key="Exposure"]').fill('-0.5');
  await settled();
  await page.locator('#stills figure[data-still="2"] button[data-action="apply"]').click();
  await settled();
  assert.strictEqual(await exposure(), '1', 'the second still\'s grade');
  await page.locator('#stills figure[data-still="1"] button[data-action="apply"]').click();
  await settled();
  assert.strictEqual(await exposure(), undefined, 'the first still\'s grade, with Exposure at its default');
  await page.locator('#undo').click();
  await settled();
  assert.strictEqual(await exposure(), '1');

  // Wipe: the split shows the still, named, beside the frame; here the frame graded darker than the still.
  await page.locator('input[type="range"][data-key="Exposure"]').fill('-1');
  await settled();
  await page.locator('#stills figure[data-still="2"] button[data-action="wipe"]').click();
  await page.waitForSelector('#beforePicture[data-still="2"]');
  await settled();
  assert.strictEqual(await page.locator('#split').isChecked(), true);
  assert.strictEqual(await page.locator('#beforeLabel').textContent(), 'Still 2');
  const mean = (id) => page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    return sum / (data.length / 4);
  }, id);
  assert.ok(await mean('beforePicture') > await mean('after') + 60, 'the still (Exposure 1) beside the frame (Exposure -1)');
  await page.locator('#split').uncheck();
  await settled();
  assert.strictEqual(await page.locator('#beforeLabel').textContent(), 'Before');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();

  await page.locator('#stills figure[data-still="2"] button[data-action="delete"]').click();
  await page.waitForSelector('#stills figure[data-still="2"]', { state: 'detached' });
  await settled();
  assert.strictEqual(fs.existsSync(inCache('reference-2.ppm')), false);
  assert.strictEqual(fs.existsSync(inCache('reference-1.ppm')), true);
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1.01');
  await settled();
  assert.strictEqual(fs.existsSync(inCache('reference-2.ppm')), false, 'the request is not taken again');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();
});

test('Compare shows a still beside the frame in the effect\'s comparison view, in its three layouts', { skip }, async () => {
  const alone = await shownPixels();
  const [width, height] = await canvasSize();
  const right = await pixelAt(Math.floor(width * 3 / 4), Math.floor(height / 2));
  const left = await pixelAt(Math.floor(width / 4), Math.floor(height / 2));

  await page.locator('#compareMode').selectOption('1');
  await page.locator('#stills figure[data-still="1"] img').click();
  await page.waitForSelector('#stills figure.compared[data-still="1"]');
  await settled();
  const key = (await page.evaluate(async () => (await fetch('api/stills')).json())).instanceKey;
  assert.match(fs.readFileSync(inCache('compare.txt'), 'utf8'), new RegExp(`^TC2 1 ${key} 1\\n$`));
  // Split left and right: the still (Exposure 0) left of the effect's grey divider, the frame right of it.
  assert.deepStrictEqual(await pixelAt(Math.floor(width / 2), Math.floor(height / 2)), [204, 204, 204], 'the divider');
  assert.deepStrictEqual(await pixelAt(Math.floor(width * 3 / 4), Math.floor(height / 2)), right, 'the frame on the right');
  const still = await pixelAt(Math.floor(width / 4), Math.floor(height / 2));
  assert.ok(still.reduce((a, b) => a + b) < left.reduce((a, b) => a + b), 'the darker still on the left');

  await page.locator('#compareMode').selectOption('2');
  await settled();
  assert.match(fs.readFileSync(inCache('compare.txt'), 'utf8'), /^TC2 2 /);
  assert.deepStrictEqual(await pixelAt(Math.floor(width / 4), Math.floor(height / 2)), [204, 204, 204], 'the divider across');

  await page.locator('#compareMode').selectOption('0');
  await settled();
  // Side by side: each square picture fits half the width, so the rows above them are black.
  assert.deepStrictEqual(await pixelAt(Math.floor(width / 4), 2), [0, 0, 0]);
  assert.deepStrictEqual(await pixelAt(Math.floor(width * 3 / 4), 2), [0, 0, 0]);

  await page.locator('#compareOff').click();
  await page.waitForSelector('#stills figure.compared', { state: 'detached' });
  await settled();
  assert.strictEqual(fs.existsSync(inCache('compare.txt')), false);
  assert.ok(await shownPixels() === alone, 'the frame alone again');
});

// The histogram's clipping counts the page shows, once the preview asked for after `since` is drawn.
const histogramAfter = async (since) => {
  await support.previewAfter(page, since);
  await settled();
  return page.locator('#scopeHistogram').getAttribute('data-clipped');
};

test('in a comparison the scopes measure the frame alone, never the black bars around it, and the still\'s stand beside them', { skip }, async () => {
  const shown = () => page.evaluate(() => Number(after.dataset.revision));
  const first = await shown();
  await page.locator('input[data-scope="Histogram"]').check();
  const alone = await histogramAfter(first);
  await page.locator('#compareMode').selectOption('0');
  const since = await shown();
  await page.locator('#stills figure[data-still="1"] img').click();
  await page.waitForSelector('#stills figure.compared[data-still="1"]');
  // Side by side, the picture sent has black rows above and below both pictures: none of them counts.
  assert.strictEqual(await histogramAfter(since), alone, 'the frame\'s clipping, as without the comparison');
  assert.strictEqual(await page.locator('#scopeHistogramStill').isVisible(), true, 'the still\'s histogram beside it');
  assert.notStrictEqual(await page.locator('#scopeHistogramStill').getAttribute('data-clipped'), null);
  await page.locator('#compareOff').click();
  await page.waitForSelector('#stills figure.compared', { state: 'detached' });
  await settled();
  assert.strictEqual(await page.locator('#scopeHistogramStill').isVisible(), false, 'no still, no twin');
  await page.locator('input[data-scope="Histogram"]').uncheck();
});

test('Snapshots shows the effect\'s snapshot set of the frame, its look preview through the chosen LUT', { skip }, async () => {
  await page.locator('#lookPreview').selectOption('1');
  await page.locator('#takeSnapshots').click();
  await page.waitForSelector('#snapshotSet figure[data-part="look"]');
  const parts = await page.locator('#snapshotSet figure').evaluateAll((figures) => figures.map((f) => f.dataset.part));
  assert.deepStrictEqual(parts, ['base', 'key', 'out', 'look']);
  await imagesLoaded('#snapshotSet img');
  assert.strictEqual(await page.locator('#snapshotSet figure[data-part="base"] img').evaluate((image) => image.naturalWidth), 320);
  for (const name of ['snapshot-1.ppm', 'snapshot-1-key.ppm', 'snapshot-1-out.ppm', 'snapshot-1-look.ppm'])
    assert.strictEqual(fs.existsSync(inCache(name)), true, name);
  const base = ppm(inCache('snapshot-1.ppm')), look = ppm(inCache('snapshot-1-look.ppm'));
  assert.ok(Math.abs(base.mean + look.mean - 255) < 40, 'the look preview is the incoming picture turned over by LUT 1');

  // Asked again, the page shows a new set, and the one before leaves the cache folder.
  await page.locator('#lookPreview').selectOption('');
  await page.locator('#takeSnapshots').click();
  await page.waitForSelector('#snapshotSet[data-number="2"]');
  assert.deepStrictEqual(await page.locator('#snapshotSet figure').evaluateAll((figures) => figures.map((f) => f.dataset.part)),
    ['base', 'key', 'out'], 'no look picture without a look preview');
  assert.deepStrictEqual(fs.readdirSync(cache).filter((name) => name.startsWith('snapshot-1')), []);
});

test('Find faces draws the face finder\'s boxes; Key from face picks the box\'s average colour into Set color', { skip }, async () => {
  await page.locator('#findFaces').click();
  await page.waitForSelector('#view .faceBox');
  assert.strictEqual(await page.locator('#view .faceBox').count(), 1);
  const box = await page.locator('#view .faceBox').boundingBox();
  const shown = await page.locator('#after').boundingBox();
  assert.ok(box.x > shown.x && box.y > shown.y && box.x + box.width < shown.x + shown.width &&
            box.y + box.height < shown.y + shown.height, 'the box lies on the picture');
  const before = await setColor();
  await page.locator('#keyFromFace').click();
  await settled();
  const picked = await setColor();
  assert.notStrictEqual(picked, before);
  const [r, g, b] = [0, 2, 4].map((at) => parseInt(picked.slice(at, at + 2), 16));
  assert.ok(r > g && g > b, 'a skin tone: ' + picked);
});

test('the page\'s companion requests are refused without the token or from another origin', { skip }, async () => {
  const root = address.replace(/[0-9a-f]{32}\/$/, '');
  assert.strictEqual((await fetch(root + 'api/stills')).status, 403);
  const foreign = await fetch(address + 'api/stills/grab', { method: 'POST', headers: { Origin: 'http://example.com' } });
  assert.strictEqual(foreign.status, 403);
  assert.strictEqual(fs.existsSync(inCache('reference-2.ppm')), false, 'no still was grabbed');
});

test('without --companion the page\'s stills stay in its own folder, and the user\'s cache folder is untouched', { skip }, async () => {
  const otherHome = path.join(folder, 'other-home');
  fs.mkdirSync(otherHome);
  const other = await support.startGrade(tool, [picture], { ...process.env, HOME: otherHome });
  try {
    const grabbed = await fetch(other.address + 'api/stills/grab', { method: 'POST' });
    assert.strictEqual(grabbed.status, 200, await grabbed.text());
    assert.deepStrictEqual((await (await fetch(other.address + 'api/stills')).json()).stills.map((s) => s.number), [1]);
    assert.deepStrictEqual(fs.readdirSync(otherHome), []);
  } finally {
    assert.strictEqual(await support.stopGrade(other.child), 0);
  }
});

test('work that takes a while shows in the bar while it runs: grab still, snapshots, Find faces, Export', { skip }, async () => {
  // What the bar's progress showed, whenever it changed.
  await page.evaluate(() => {
    window.progressSeen = [];
    new MutationObserver(() => {
      const bar = document.getElementById('progress');
      if (!bar.dataset.idle) window.progressSeen.push(document.getElementById('progressText').textContent);
    }).observe(document.getElementById('progress'), { attributes: true, childList: true, subtree: true, characterData: true });
  });
  const cases = [['#grabStill', /^grabbing a still \d+\.\d s$/], ['#takeSnapshots', /^taking snapshots /],
                 ['#findFaces', /^looking for faces /], ['#export', /^exporting /]];
  for (const [button, label] of cases) {
    await page.evaluate(() => { window.progressSeen = []; });
    await page.locator(button).click();
    await page.waitForFunction(() => document.getElementById('progress').dataset.idle === '1' && window.progressSeen.length > 0);
    await settled();
    const seen = await page.evaluate(() => window.progressSeen);
    assert.ok(seen.some((text) => label.test(text)), button + ': ' + JSON.stringify(seen));
  }
  await page.locator('#view .faceBox').first().waitFor();
});
