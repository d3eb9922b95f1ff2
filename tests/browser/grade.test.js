// tolvar grade's page in a real browser: Debian's chromium driven by playwright-core (which downloads no
// browser). Run by ctest with TOLVAR_CLI naming the built tool.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const support = require('./support');

const tool = process.env.TOLVAR_CLI;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvar-browser-'));
const picture = path.join(folder, 'scene.ppm');
const gradeFile = path.join(folder, 'scene.grade');
let server, context, page;

// A picture with a gradient, a hue sweep and a few flat patches, so every control has something to change.
function writePicture() {
  const width = 240, height = 135;
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const t = x / (width - 1);
      if (y < 45) pixels.set([t * 255, t * 255, t * 255], i);
      else if (y < 90) pixels.set([127 + 127 * Math.cos(6.283 * t), 127 + 127 * Math.cos(6.283 * (t - 1 / 3)), 127 + 127 * Math.cos(6.283 * (t - 2 / 3))], i);
      else pixels.set([200 * (1 - t) + 30, 120, 60 + 150 * t], i);
    }
  }
  fs.writeFileSync(picture, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]));
}

const startGrade = (args) => support.startGrade(tool, args);
const { stopGrade } = support;

// The picture a view's canvas shows, as its pixels' bytes.
async function shownPixels(selector) {
  return digest(await page.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data).join(',');
  }, selector));
}

// Pixels compared by digest, so a failure message stays short.
function digest(text) { return crypto.createHash('sha256').update(text).digest('hex'); }

async function canvasDigest(id) {
  return digest(await page.evaluate((id) => document.getElementById(id).toDataURL(), id));
}

async function canvasPixels(key) {
  return digest(await page.evaluate((key) => document.querySelector(`canvas[data-key="${key}"]`).toDataURL(), key));
}

async function gradeText() {
  return page.evaluate(async () => (await fetch('api/grade')).text());
}

const previewAfter = (since) => support.previewAfter(page, since);
const settled = () => support.settled(page);

const openGroup = (name) => support.openGroup(page, name);

before(async () => {
  assert.ok(tool, 'TOLVAR_CLI names the built tolvar tool');
  writePicture();
  ({ server, context, page } = await support.openGradePage(tool, [picture, '--grade', gradeFile], folder));
});

after(async () => {
  if (context) await context.close();
  if (server) assert.strictEqual(await stopGrade(server), 0, 'Ctrl-C stops tolvar grade cleanly');
  fs.rmSync(folder, { recursive: true, force: true });
});

test('a slider moves the preview, and the render time is shown', async () => {
  await openGroup('Basic Correction');
  const original = await shownPixels('#after');
  const shown = Number(await page.locator('#after').getAttribute('data-revision'));
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1.5');
  await previewAfter(shown);
  await settled();
  assert.notStrictEqual(await shownPixels('#after'), original);
  assert.match(await page.locator('#renderTime').textContent(), /^render \d+(\.\d+)? ms · input to picture \d+ ms$/);
  // Before shows the picture as it came, which the grade has changed.
  await page.locator('#before').click();
  await page.waitForSelector('#beforePicture[data-revision]');
  await settled();
  assert.strictEqual(await shownPixels('#beforePicture'), original);
  await page.locator('#before').click();
  await page.locator('#undo').click();
  await settled();
  assert.strictEqual(await shownPixels('#after'), original, 'Undo brings the picture back; the grade: ' + await gradeText());
});

test('the scopes show with every preview, each toggled, and follow the grade', async () => {
  const lit = (id) => page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    return sum;
  }, id);
  assert.strictEqual(await page.locator('#scopeHistogram').isHidden(), true, 'no scope shows until asked for');
  const shown = Number(await page.locator('#after').getAttribute('data-revision'));
  for (const name of ['Waveform', 'Parade', 'Vectorscope', 'Histogram']) await page.locator(`input[data-scope="${name}"]`).check();
  await previewAfter(shown);
  await settled();
  for (const id of ['scopeWaveform', 'scopeParade', 'scopeVectorscope', 'scopeHistogram']) {
    assert.strictEqual(await page.locator('#' + id).isVisible(), true, id);
    assert.ok(await lit(id) > 0, id + ' is drawn');
  }
  const histogram = await canvasDigest('scopeHistogram');
  await openGroup('Basic Correction');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();
  assert.notStrictEqual(await canvasDigest('scopeHistogram'), histogram, 'the histogram follows the grade');
  await page.locator('#undo').click();
  await settled();
  assert.strictEqual(await canvasDigest('scopeHistogram'), histogram, 'and comes back with Undo');
  await page.locator('input[data-scope="Parade"]').uncheck();
  assert.strictEqual(await page.locator('#scopeParade').isHidden(), true);
  await settled();  // the scopes left take the room of the one gone
  if (process.env.TOLVAR_GRADE_SCREENSHOT) await page.screenshot({ path: process.env.TOLVAR_GRADE_SCREENSHOT });
  for (const name of ['Waveform', 'Vectorscope', 'Histogram']) await page.locator(`input[data-scope="${name}"]`).uncheck();
});

test('panel habits: a refused number is shown and put back, groups stay as left, unsaved changes are marked', async () => {
  await settled();  // an answer still on its way from the last test would clear the refusal's message
  await openGroup('Basic Correction');
  const number = page.locator('input[type="number"][aria-label="Exposure"]');
  const before = await number.inputValue();
  const revision = await page.evaluate(async () => (await (await fetch('api/values')).json()).revision);
  await number.fill('9');
  await number.press('Enter');
  assert.strictEqual(await number.evaluate((input) => input.classList.contains('refused')), true, 'shown refused');
  assert.match(await page.locator('#status').textContent(), /Exposure: the value must lie in -5\.\.5/);
  await page.waitForFunction(() => !document.querySelector('input[aria-label="Exposure"].refused'));
  assert.strictEqual(await number.inputValue(), before, 'and put back');
  assert.strictEqual(await page.evaluate(async () => (await (await fetch('api/values')).json()).revision), revision,
    'nothing was sent');

  // Enter applies a number in range; the old error clears with that success.
  await number.fill('0.25');
  await number.press('Enter');
  await settled();
  assert.match(await gradeText(), /^Exposure=0\.25$/m);
  assert.strictEqual(await page.locator('#status').textContent(), '', 'the old error is gone');
  assert.strictEqual(await page.locator('#unsaved').isVisible(), true, 'the change is marked unsaved');
  assert.match(await page.title(), /^\* /);
  await page.locator('#save').click();
  await page.waitForFunction(() => document.getElementById('unsaved').hidden);
  assert.doesNotMatch(await page.title(), /^\* /);

  // A group closed stays closed through a reload.
  const group = page.locator('details', { has: page.locator(':scope > summary', { hasText: 'Vignette' }) }).first();
  if (!(await group.evaluate((d) => d.open))) await group.locator(':scope > summary').click();
  await group.locator(':scope > summary').click();
  await page.reload();
  await page.waitForSelector('#after[data-revision]');
  await settled();
  assert.strictEqual(await page.locator('details', { has: page.locator(':scope > summary', { hasText: 'Vignette' }) })
    .first().evaluate((d) => d.open), false);
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0');
  await settled();
});

test('the HSL key has its Reset button and the mask choice its label; Export warns while Show Mask is on', async () => {
  await openGroup('HSL Secondary');
  await openGroup('Key');
  const reset = page.locator('button[data-key="Key Reset"]');
  assert.strictEqual(await reset.isVisible(), true, 'the Reset button is on the page');
  assert.strictEqual(await page.locator('label[for]', { hasText: 'Key Mask' }).count() > 0, true, 'the mask choice is labelled');
  await reset.click();
  await settled();

  const showMask = page.locator('input[type="checkbox"][data-key="Key Show Mask"]');
  await showMask.scrollIntoViewIfNeeded();
  await showMask.check();
  await settled();
  let warned = null;
  page.once('dialog', (dialog) => { warned = dialog.message(); dialog.dismiss(); });
  await page.locator('#export').click();
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('export cancelled'));
  assert.match(warned, /Show Mask is on/);
  await showMask.uncheck();
  await settled();
});

test('the split view wipes vertically or horizontally, its line and labelled halves inside the picture', async () => {
  await page.locator('#split').check();
  await page.waitForSelector('#beforePicture[data-revision]');
  await settled();
  const view = await page.locator('#view').boundingBox();
  const scale = Math.min(view.width / 240, view.height / 135);
  const picture = { x: view.x + (view.width - 240 * scale) / 2, y: view.y + (view.height - 135 * scale) / 2,
                    width: 240 * scale, height: 135 * scale };
  const inside = (box) => box.x >= picture.x - 1 && box.y >= picture.y - 1 &&
    box.x + box.width <= picture.x + picture.width + 1 && box.y + box.height <= picture.y + picture.height + 1;
  for (const wipe of ['vertical', 'horizontal']) {
    await page.locator('#wipe').selectOption(wipe);
    // Drag the line a quarter of the way in.
    await page.mouse.click(picture.x + picture.width / 4, picture.y + picture.height / 4);
    const line = await page.locator('#splitLine').boundingBox();
    assert.ok(inside(line), wipe + ': the line stays inside the picture');
    if (wipe === 'vertical') assert.ok(Math.abs(line.x - (picture.x + picture.width / 4)) < 2, 'the line follows the mouse across');
    else assert.ok(Math.abs(line.y - (picture.y + picture.height / 4)) < 2, 'the line follows the mouse down');
    for (const [id, text] of [['#beforeLabel', 'Before'], ['#afterLabel', 'After']]) {
      assert.strictEqual(await page.locator(id).textContent(), text);
      assert.ok(inside(await page.locator(id).boundingBox()), wipe + ': ' + text + ' is inside the picture');
    }
    // Left of (above) the line the picture is the one before the grade: its clip ends at the line.
    const clip = await page.locator('#beforePicture').evaluate((c) => c.style.clipPath);
    assert.match(clip, wipe === 'vertical' ? /^inset\(0(px)? [\d.]+px 0(px)? 0(px)?\)$/ : /^inset\(0(px)? 0(px)? [\d.]+px( 0(px)?)?\)$/);
  }
  await page.locator('#wipe').selectOption('vertical');
  await page.locator('#split').uncheck();
  assert.strictEqual(await page.locator('#beforeLabel').isHidden(), true);
});

test('the readout names the pixel under the cursor and its colour before and after the grade', async () => {
  await openGroup('Basic Correction');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();
  const view = await page.locator('#view').boundingBox();
  const scale = Math.min(view.width / 240, view.height / 135);
  // Pixel (60, 100) of the bottom band, as writePicture made it.
  const at = { x: view.x + (view.width - 240 * scale) / 2 + 60.5 * scale, y: view.y + (view.height - 135 * scale) / 2 + 100.5 * scale };
  await page.mouse.move(at.x, at.y);
  await settled();
  await page.mouse.move(at.x + 0.2, at.y);
  const text = await page.locator('#readout').textContent();
  const found = text.match(/^x (\d+) y (\d+) · before (\d+) (\d+) (\d+) · after (\d+) (\d+) (\d+)$/);
  assert.ok(found, text);
  assert.deepStrictEqual([Number(found[1]), Number(found[2])], [60, 100]);
  const t = 60 / 239;
  const before = [200 * (1 - t) + 30, 120, 60 + 150 * t].map(Math.trunc);
  // The preview is the picture scaled down: its pixel is an average of the few around the point.
  for (let c = 0; c < 3; c++) assert.ok(Math.abs(Number(found[3 + c]) - before[c]) <= 3, text);
  assert.ok(Number(found[6]) + Number(found[7]) + Number(found[8]) > Number(found[3]) + Number(found[4]) + Number(found[5]),
    'Exposure 1 brightens it: ' + text);
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0');
  await settled();
});

test('a colour wheel drag moves its marker and the picture; a double click puts it back', async () => {
  await openGroup('Color Wheels & Match');
  const wheel = page.locator('canvas[data-key="Color Wheels"]');
  await wheel.scrollIntoViewIfNeeded();
  await settled();
  const box = await wheel.boundingBox();
  const drawn = { before: await canvasPixels('Color Wheels') };
  const picture = await shownPixels('#after');
  // The midtones wheel stands in the middle of the control, its centre about a quarter of the way down.
  const centre = { x: box.x + box.width / 2, y: box.y + box.height * 0.235 };
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  for (let k = 1; k <= 6; k++) await page.mouse.move(centre.x + 4 * k, centre.y - 3 * k);
  await page.mouse.up();
  await settled();
  drawn.moved = await canvasPixels('Color Wheels');
  assert.notStrictEqual(drawn.moved, drawn.before, 'the marker moved');
  assert.notStrictEqual(await shownPixels('#after'), picture, 'the picture moved');
  assert.strictEqual(await page.locator('#undo').isDisabled(), false);
  assert.match(await gradeText(), /^Midtones Wheel [XY]=/m);

  await page.mouse.dblclick(centre.x + 24, centre.y - 18);
  await settled();
  assert.doesNotMatch(await gradeText(), /Wheel/, 'the wheel is back at its centre');
  assert.notStrictEqual(await canvasPixels('Color Wheels'), drawn.moved);
  assert.strictEqual(await shownPixels('#after'), picture, 'the picture is back');
});

test('the colour wheels\' X, Y and Level are reached from the keyboard', async () => {
  await openGroup('Color Wheels & Match');
  await settled();
  const drawn = await canvasPixels('Color Wheels');
  const picture = await shownPixels('#after');
  const number = page.locator('input[type="number"][aria-label="Midtones Wheel X"]');
  await number.scrollIntoViewIfNeeded();
  await number.focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('0.2');
  await page.keyboard.press('Enter');
  await settled();
  assert.match(await gradeText(), /^Midtones Wheel X=0\.2$/m);
  assert.notStrictEqual(await canvasPixels('Color Wheels'), drawn, 'the wheel\'s marker moved');
  assert.notStrictEqual(await shownPixels('#after'), picture, 'the picture moved');
  // Each value's slider, focused, answers the arrow keys.
  for (const [key, press] of [['Midtones Wheel Y', 'ArrowRight'], ['Highlights Wheel Level', 'ArrowLeft']]) {
    const slider = page.locator(`input[type="range"][data-key="${key}"]`);
    await slider.focus();
    await page.keyboard.press(press);
    await settled();
    assert.match(await gradeText(), new RegExp('^' + key + '=' + (press === 'ArrowLeft' ? '-' : '') + '0\\.\\d+$', 'm'));
  }
  for (let k = 0; k < 3; k++) await page.locator('#undo').click();
  await settled();
  assert.doesNotMatch(await gradeText(), /Wheel/);
  assert.strictEqual(await shownPixels('#after'), picture, 'the picture is back');
});

test('a custom control is drawn again only when what it shows changed, and none in a closed group until it opens', async () => {
  // The custom controls the page asks the tool to draw while `act` runs, by key.
  const drawnDuring = async (act) => {
    await settled();
    const indices = [];
    const listen = (request) => {
      const asked = request.url().match(/api\/custom\?index=(\d+)/);
      if (asked) indices.push(Number(asked[1]));
    };
    page.on('request', listen);
    await act();
    await settled();
    page.off('request', listen);
    return page.evaluate((indices) => [...new Set(indices.map((i) => state.controls[i].key))].sort(), indices);
  };
  await openGroup('Basic Correction');
  await openGroup('Color Wheels & Match');
  const creative = page.locator('details', { has: page.locator(':scope > summary', { hasText: 'Creative' }) }).first();
  if (await creative.evaluate((d) => d.open)) await creative.locator(':scope > summary').click();
  const cases = [
    ['a slider no custom control shows', () => page.locator('input[type="range"][data-key="Exposure"]').fill('0.5'), []],
    ['a colour wheel\'s value', () => page.evaluate(() => setControl('Midtones Wheel X', 0.1)), ['Color Wheels']],
    ['a tint wheel\'s value, its group closed', () => page.evaluate(() => setControl('Shadow Tint X', 0.3)), []],
    ['the group opened', async () => { await openGroup('Creative'); await openGroup('Adjustments'); }, ['Tint Wheels']],
  ];
  for (const [what, act, expected] of cases) assert.deepStrictEqual(await drawnDuring(act), expected, what);
  for (let k = 0; k < 3; k++) await page.locator('#undo').click();
  await settled();
  assert.doesNotMatch(await gradeText(), /Exposure|Wheel|Tint X/);
});

test('Export gives exactly what tolvar render makes of the saved grade, and a reload keeps the grade', async () => {
  await openGroup('Basic Correction');
  await page.locator('input[type="range"][data-key="Basic Saturation"]').fill('140');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0.7');
  await settled();
  await page.locator('#export').click();
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('exported '));
  const exported = (await page.locator('#status').textContent()).slice('exported '.length);
  const grade = fs.readFileSync(gradeFile, 'utf8');
  assert.match(grade, /^Exposure=0\.7$/m);
  assert.match(grade, /^Basic Saturation=140$/m);

  const rendered = path.join(folder, 'rendered' + path.extname(exported));
  execFileSync(tool, ['render', picture, rendered, '--grade', gradeFile, '-q']);
  assert.ok(fs.readFileSync(rendered).equals(fs.readFileSync(exported)), 'the exported picture is the rendered one');

  await page.reload();
  await page.waitForSelector('#after[data-revision]');
  await settled();
  await openGroup('Basic Correction');
  assert.strictEqual(Number(await page.locator('input[type="range"][data-key="Exposure"]').inputValue()), 0.7);
  assert.strictEqual(await page.locator('#undo').isDisabled(), false, 'the undo history is kept too');
});

test('Pick takes a key colour from the picture as it came; Esc cancels a pick', async () => {
  await openGroup('HSL Secondary');
  await openGroup('Key');
  const swatch = page.locator('input[type="color"][data-key="Key Set Color"]');
  const pick = page.locator('button[data-pick="Key Set Color"]');
  await pick.scrollIntoViewIfNeeded();
  // Where picture pixel (px, py) lies on the screen: the picture is fitted into the view and centred.
  const view = await page.locator('#view').boundingBox();
  const scale = Math.min(view.width / 240, view.height / 135);
  const at = (px, py) => ({ x: view.x + (view.width - 240 * scale) / 2 + (px + 0.5) * scale,
                            y: view.y + (view.height - 135 * scale) / 2 + (py + 0.5) * scale });
  const revision = await page.evaluate(async () => (await (await fetch('api/values')).json()).revision);
  await page.locator('#pickAfterPrimaries').uncheck();
  await pick.click();
  await page.keyboard.press('Escape');
  await page.mouse.click(at(60, 100).x, at(60, 100).y);
  await settled();
  assert.strictEqual(await page.evaluate(async () => (await (await fetch('api/values')).json()).revision), revision,
    'a cancelled pick picks nothing');

  // Pixel (60, 100) lies in the bottom band, as writePicture made it; the preview shows it graded.
  const t = 60 / 239;
  const hex = (v) => Math.trunc(v).toString(16).padStart(2, '0');
  const expected = '#' + hex(200 * (1 - t) + 30) + hex(120) + hex(60 + 150 * t);
  await pick.click();
  assert.strictEqual(await pick.getAttribute('aria-pressed'), 'true');
  await page.mouse.click(at(60, 100).x, at(60, 100).y);
  await settled();
  assert.strictEqual(await swatch.inputValue(), expected);
  assert.strictEqual(await pick.getAttribute('aria-pressed'), 'false', 'one click picks once');
  assert.match(await gradeText(), /^Key /m, 'the effect set its key from the colour');

  // After the primary corrections the pick takes the colour the key sees: here, with only Exposure graded,
  // the graded picture's (the preview is the whole picture at full size).
  await openGroup('Basic Correction');
  await page.locator('input[type="range"][data-key="Exposure"]').fill('1');
  await settled();
  await page.mouse.move(at(60, 100).x, at(60, 100).y);
  await page.mouse.move(at(60, 100).x + 0.2, at(60, 100).y);
  const graded = (await page.locator('#readout').textContent()).match(/after (\d+) (\d+) (\d+)$/).slice(1).map(Number);
  await page.locator('#pickAfterPrimaries').check();
  await pick.scrollIntoViewIfNeeded();
  await pick.click();
  await page.mouse.click(at(60, 100).x, at(60, 100).y);
  await settled();
  assert.strictEqual(await swatch.inputValue(), '#' + graded.map(hex).join(''));
  assert.notStrictEqual(await swatch.inputValue(), expected);
  await page.locator('#pickAfterPrimaries').uncheck();
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0');
  await settled();
});

test('zoom and pan: the readout and a pick read the pixel under the cursor', async () => {
  const view = await page.locator('#view').boundingBox();
  const fit = Math.min(view.width / 240, view.height / 135);
  const fitted = { x: view.x + (view.width - 240 * fit) / 2, y: view.y + (view.height - 135 * fit) / 2 };
  const readPixel = async (x, y) => {
    await page.mouse.move(x, y);
    await page.mouse.move(x + 0.2, y);
    const text = await page.locator('#readout').textContent();
    const found = text.match(/^x (\d+) y (\d+) ·/);
    assert.ok(found, text);
    return [Number(found[1]), Number(found[2])];
  };
  // Pixel (60, 100) under the cursor stays under it through a zoom with the wheel there.
  const at = { x: fitted.x + 60.5 * fit, y: fitted.y + 100.5 * fit };
  await page.mouse.move(at.x, at.y);
  for (let notch = 0; notch < 4; notch++) await page.mouse.wheel(0, -100);
  await page.waitForTimeout(200);  // a picture of a new size is asked for once the wheel rests
  await settled();
  const zoomed = await page.locator('#after').boundingBox();
  assert.ok(zoomed.width > 240 * fit * 2, 'the wheel zooms in: ' + JSON.stringify(zoomed));
  assert.match(await page.locator('#zoomLevel').textContent(), /^\d+%$/);
  assert.deepStrictEqual(await readPixel(at.x, at.y), [60, 100], 'the point under the wheel stays');
  assert.strictEqual(await page.locator('#after').evaluate((c) => c.width), 240, 'zoomed in, the preview is the whole picture');

  // A drag moves the picture with the mouse: the pixel follows the cursor.
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x - 40, at.y - 30, { steps: 4 });
  await page.mouse.up();
  const scale = zoomed.width / 240;
  assert.deepStrictEqual(await readPixel(at.x - 40, at.y - 30), [60, 100], 'the pixel moved with the drag');
  assert.deepStrictEqual(await readPixel(at.x - 40 + 10 * scale, at.y - 30), [70, 100]);

  // A pick on the zoomed, moved picture takes the pixel under the cursor.
  await openGroup('HSL Secondary');
  await openGroup('Key');
  const pick = page.locator('button[data-pick="Key Set Color"]');
  await pick.scrollIntoViewIfNeeded();
  await pick.click();
  await page.mouse.click(at.x - 40, at.y - 30);
  await settled();
  const t = 60 / 239;
  const hex = (v) => Math.trunc(v).toString(16).padStart(2, '0');
  assert.strictEqual(await page.locator('input[type="color"][data-key="Key Set Color"]').inputValue(),
    '#' + hex(200 * (1 - t) + 30) + hex(120) + hex(60 + 150 * t));
  await page.locator('#undo').click();
  await settled();

  // 1:1 shows a picture pixel on a screen pixel; Fit brings the whole picture back, centred.
  await page.locator('#actualSize').click();
  await settled();
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  assert.ok(Math.abs((await page.locator('#after').boundingBox()).width - 240 / ratio) < 0.5);
  assert.strictEqual(await page.locator('#zoomLevel').textContent(), '100%');
  await page.locator('#fit').click();
  await settled();
  // The bar's lines may have wrapped anew, moving the view: the picture is fitted into the view as it is now.
  const now = await page.locator('#view').boundingBox();
  const refit = Math.min(now.width / 240, now.height / 135);
  const back = await page.locator('#after').boundingBox();
  assert.ok(Math.abs(back.x - (now.x + (now.width - 240 * refit) / 2)) < 0.5 &&
            Math.abs(back.y - (now.y + (now.height - 135 * refit) / 2)) < 0.5 && Math.abs(back.width - 240 * refit) < 0.5,
            JSON.stringify(back));
  assert.deepStrictEqual(await readPixel(back.x + 60.5 * refit, back.y + 100.5 * refit), [60, 100]);
});

test('a tall picture fits the view whole, nothing cut off at the bottom', async () => {
  const tall = path.join(folder, 'tall.ppm');
  const pixels = Buffer.alloc(60 * 400 * 3);
  for (let i = 0; i < pixels.length; i += 3) pixels.set(i / 3 >= 60 * 390 ? [250, 250, 250] : [40, 40, 40], i);
  fs.writeFileSync(tall, Buffer.concat([Buffer.from('P6\n60 400\n255\n'), pixels]));
  const portrait = await startGrade([tall, '--grade', path.join(folder, 'tall.grade')]);
  const main = page;
  page = await context.newPage();
  try {
    await page.goto(portrait.address);
    await page.waitForSelector('#after[data-revision]');
    await settled();
    const view = await page.locator('#view').boundingBox();
    const shown = await page.locator('#after').boundingBox();
    assert.ok(shown.y >= view.y - 0.5 && shown.y + shown.height <= view.y + view.height + 0.5,
      'the picture lies inside the view: ' + JSON.stringify({ view, shown }));
    assert.ok(Math.abs(shown.height - view.height) < 1, 'and fills its height');
    // The bright bottom rows are on the screen, just above the view's bottom edge.
    const bottom = { x: shown.x + shown.width / 2, y: shown.y + shown.height - 2 };
    await page.mouse.move(bottom.x, bottom.y);
    await page.mouse.move(bottom.x + 0.2, bottom.y);
    assert.match(await page.locator('#readout').textContent(), /^x \d+ y 39\d · before .* · after 250 250 250$/);
  } finally {
    await page.close();
    page = main;
    assert.strictEqual(await stopGrade(portrait.child), 0);
  }
});

test('the frame slider of a sequence shows another frame under the same grade', async () => {
  // Three frames of one size, each a flat colour of its own.
  for (const [frame, colour] of [[1, [200, 60, 40]], [2, [40, 180, 60]], [3, [50, 70, 210]]]) {
    const pixels = Buffer.alloc(64 * 36 * 3);
    for (let i = 0; i < pixels.length; i += 3) pixels.set(colour, i);
    fs.writeFileSync(path.join(folder, `clip.000${frame}.ppm`), Buffer.concat([Buffer.from('P6\n64 36\n255\n'), pixels]));
  }
  const sequence = await startGrade([path.join(folder, 'clip.####.ppm'), '--frames', '1-3']);
  const main = page;
  page = await context.newPage();
  try {
    await page.goto(sequence.address);
    await page.waitForSelector('#after[data-revision]');
    await settled();
    assert.strictEqual(await page.locator('#frameNumber').textContent(), '1');
    const first = await shownPixels('#after');
    const shown = Number(await page.locator('#after').getAttribute('data-revision'));
    await page.locator('#frame').fill('3');
    await previewAfter(shown);
    await settled();
    assert.strictEqual(await page.locator('#frameNumber').textContent(), '3');
    assert.notStrictEqual(await shownPixels('#after'), first, 'the preview shows frame 3');
    await page.locator('#frame').fill('1');
    await settled();
    assert.strictEqual(await shownPixels('#after'), first, 'back on frame 1');
  } finally {
    await page.close();
    page = main;
    assert.strictEqual(await stopGrade(sequence.child), 0);
  }
});
