// tolvar grade's controls tell the truth: a gesture is one step to undo, a slider shows the grade, keys typed
// into a text field stay there, two pages never lose each other's gestures, and the layout holds still.
// Debian's chromium through playwright-core; run by ctest with TOLVAR_CLI naming the built tool.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./support');

const tool = process.env.TOLVAR_CLI;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvar-controls-'));
const picture = path.join(folder, 'ramp.ppm');
let server, address, context, page;

function writePicture() {
  const width = 160, height = 90;
  const pixels = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) pixels.set([(i % width) * 255 / width, 128, 255 - (i % width)], i * 3);
  fs.writeFileSync(picture, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]));
}

const settled = (on = page) => support.settled(on);
const gradeText = () => page.evaluate(async () => (await fetch('api/grade')).text());
const graded = async (key) => {
  const line = (await gradeText()).split('\n').find((l) => l.startsWith(key + '='));
  return line ? Number(line.slice(key.length + 1)) : 0;
};

before(async () => {
  assert.ok(tool, 'TOLVAR_CLI names the built tolvar tool');
  writePicture();
  ({ server, address, context, page } =
    await support.openGradePage(tool, [picture, '--grade', path.join(folder, 'ramp.grade')], folder));
});

after(async () => {
  if (context) await context.close();
  if (server) assert.strictEqual(await support.stopGrade(server), 0);
  fs.rmSync(folder, { recursive: true, force: true });
});

// A press on the canvas of this custom control at (u, v) of its size, moved by (dx, dy) in steps, released.
async function dragOn(on, key, u, v, dx, dy) {
  const canvas = on.locator(`canvas[data-key="${key}"]`);
  await canvas.scrollIntoViewIfNeeded();
  await settled(on);
  const box = await canvas.boundingBox();
  const x = box.x + box.width * u, y = box.y + box.height * v;
  // The page in hand is brought to the front, as the window a user works in is: a page behind waits for frames.
  return {
    down: async () => { await on.bringToFront(); await on.mouse.move(x, y); await on.mouse.down(); },
    move: async () => {
      await on.bringToFront();
      for (let k = 1; k <= 10; k++) await on.mouse.move(x + dx * k / 10, y + dy * k / 10);
    },
    up: () => on.mouse.up(),
  };
}

test('first run: the basic correction is open, a pick takes what the key sees, number boxes hold their longest values, labels are whole', async () => {
  assert.strictEqual(await page.locator('details:has(> summary:text-is("Basic Correction"))').evaluate((d) => d.open), true);
  assert.strictEqual(await page.locator('#pickAfterPrimaries').isChecked(), true);
  await support.openGroup(page, 'Color Wheels & Match');
  const cut = await page.evaluate(() => {
    const found = [];
    const number = document.querySelector('input[type="number"][aria-label="Midtones Wheel X"]');
    number.value = '-0.606';
    if (number.scrollWidth > number.clientWidth) found.push('the number box cuts -0.606');
    for (const label of document.querySelectorAll('#panel .control > label'))
      if (label.offsetParent && label.scrollWidth > label.clientWidth) found.push('label ' + label.textContent);
    return found;
  });
  assert.deepStrictEqual(cut, []);
});

test('the bar keeps its height and the picture its place as the readout and the messages fill', async () => {
  const place = () => page.evaluate(() => [document.getElementById('bar').offsetHeight, document.getElementById('after').getBoundingClientRect().top]);
  const before = await place();
  const box = await page.locator('#after').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.getElementById('readout').textContent !== '');
  await page.evaluate(() => complain('a message as long as any the page says, naming a picture with a long name'));
  assert.deepStrictEqual(await place(), before);
  await page.evaluate(() => say(''));
});

test('a slider drag, a colour wheel drag and a curve drag are each one step to undo', async () => {
  await support.openGroup(page, 'Basic Correction');
  await support.openGroup(page, 'Color Wheels & Match');
  await support.openGroup(page, 'Curves');
  await support.openGroup(page, 'RGB Curves');
  const slider = async () => {
    const box = await page.locator('input[type="range"][data-key="Exposure"]').boundingBox();
    const y = box.y + box.height / 2;
    return {
      down: async () => { await page.mouse.move(box.x + box.width / 2, y); await page.mouse.down(); },
      move: async () => { for (let k = 1; k <= 30; k++) { await page.mouse.move(box.x + box.width / 2 + k * 3, y); await page.waitForTimeout(5); } },
      up: () => page.mouse.up(),
    };
  };
  const cases = [
    ['Exposure slider', slider, /^Exposure=/m],
    ['Color Wheels', () => dragOn(page, 'Color Wheels', 0.5, 0.235, 30, -20), /^Midtones Wheel [XY]=/m],
    ['RGB Curve', () => dragOn(page, 'RGB Curve', 0.5, 0.5, 0, -30), /Curve|Points|In \d|Out \d/],
  ];
  for (const [what, gesture, changed] of cases) {
    const original = await gradeText();
    const hand = await gesture();
    await hand.down();
    await hand.move();
    await hand.up();
    await settled();
    assert.match(await gradeText(), changed, what + ' changed the grade');
    await page.locator('#undo').click();
    await settled();
    assert.strictEqual(await gradeText(), original, what + ': one Undo takes back the whole gesture');
  }
});

test('a slider and its number box show the grade after a double click, an Undo with the slider focused, and another page\'s change', async () => {
  await support.openGroup(page, 'Basic Correction');
  const slider = page.locator('input[type="range"][data-key="Exposure"]');
  const number = page.locator('input[type="number"][aria-label="Exposure"]');
  const cases = [
    ['a double click', async () => { await slider.fill('3.4'); await settled(); await slider.dblclick(); }],
    ['an Undo with the slider focused', async () => {
      await slider.focus();
      for (let k = 0; k < 5; k++) { await page.keyboard.press('ArrowRight'); await settled(); }
      await page.keyboard.press('Control+z');
    }],
    ['another page\'s change', async () => {
      await page.evaluate(() => fetch('api/set?key=Exposure&value=1.5', { method: 'POST' }));
      await page.waitForFunction(() => document.querySelector('input[type="number"][aria-label="Exposure"]').value === '1.5');
    }],
  ];
  for (const [what, act] of cases) {
    await act();
    await settled();
    const held = await graded('Exposure');
    assert.strictEqual(Number(await slider.inputValue()), held, what + ': the slider');
    assert.strictEqual(Number(await number.inputValue()), held, what + ': the number box');
  }
});

test('keys typed into a text field trigger no shortcut; Ctrl+Y redoes', async () => {
  await page.locator('input[type="range"][data-key="Exposure"]').fill('0.7');
  await settled();
  const grade = await gradeText();
  const name = page.locator('#stillName');
  await name.click();
  await page.keyboard.type('bb');
  await page.keyboard.press('Control+z');
  await settled();
  assert.strictEqual(await page.locator('#before').getAttribute('aria-pressed'), 'false', '"b" typed is a letter of the name');
  assert.strictEqual(await gradeText(), grade, 'Ctrl+Z in the field is the field\'s own');
  await page.locator('#title').click();
  await page.keyboard.press('Control+z');
  await settled();
  assert.notStrictEqual(await gradeText(), grade, 'Ctrl+Z outside a field undoes the grade');
  await page.keyboard.press('Control+y');
  await settled();
  assert.strictEqual(await gradeText(), grade, 'Ctrl+Y redoes it');
  await name.fill('');
});

test('two pages: a curve drag in one is not lost by a wheel drag in the other', async () => {
  await page.locator('#reset').click();
  await settled();
  const other = await context.newPage();
  await other.goto(address);
  await other.waitForSelector('#after[data-revision]');
  for (const on of [page, other]) {
    await support.openGroup(on, 'Color Wheels & Match');
    await support.openGroup(on, 'Curves');
    await support.openGroup(on, 'RGB Curves');
  }
  const curveLines = async () => (await gradeText()).split('\n').filter((line) => /^(Master|Red|Green|Blue) /.test(line));
  const curveDrag = () => dragOn(page, 'RGB Curve', 0.5, 0.5, 0, -30);
  // The curve drag alone, then again while the other page drags a wheel.
  const alone = await curveDrag();
  await alone.down();
  await alone.move();
  await alone.up();
  await settled();
  const dragged = await curveLines();
  assert.notDeepStrictEqual(dragged, []);
  await page.locator('#undo').click();
  await settled();
  const curve = await curveDrag();
  const wheel = await dragOn(other, 'Color Wheels', 0.5, 0.235, 30, -20);
  await curve.down();
  await wheel.down();
  await wheel.move();
  await wheel.up();
  await settled(other);
  await curve.move();
  await curve.up();
  await settled();
  assert.match(await gradeText(), /^Midtones Wheel [XY]=/m, 'the wheel drag');
  assert.deepStrictEqual(await curveLines(), dragged, 'the curve drag, whole');
  await other.close();
});

test('a colourist\'s keys: zoom, fit, 1:1, Before, the split and the key\'s matte', async () => {
  await page.locator('#title').click();
  const zoom = () => page.locator('#zoomLevel').textContent();
  const cases = [
    ['+', zoom, (shown) => /^\d+%$/.test(shown)],
    ['1', zoom, (shown) => shown === '100%'],
    ['f', zoom, (shown) => shown === 'fit'],
    ['b', () => page.locator('#before').getAttribute('aria-pressed'), (shown) => shown === 'true'],
    ['b', () => page.locator('#before').getAttribute('aria-pressed'), (shown) => shown === 'false'],
    ['w', () => page.locator('#split').isChecked(), (shown) => shown === true],
    ['w', () => page.locator('#split').isChecked(), (shown) => shown === false],
    ['m', gradeText, (shown) => /^Key Show Mask=1$/m.test(shown)],
    ['m', gradeText, (shown) => !/Key Show Mask/.test(shown)],
  ];
  for (const [key, read, holds] of cases) {
    await page.keyboard.press(key);
    await settled();
    const shown = await read();
    assert.ok(holds(shown), key + ': ' + shown);
  }
});

test('the custom controls take the keyboard: the arrows nudge the wheel, curve point or key handle last clicked, as one step to undo', async () => {
  await support.openGroup(page, 'Color Wheels & Match');
  await support.openGroup(page, 'Curves');
  await support.openGroup(page, 'RGB Curves');
  await support.openGroup(page, 'HSL Secondary');
  assert.deepStrictEqual(await page.locator('#panel .custom canvas').evaluateAll((all) => all.filter((c) => c.tabIndex !== 0).map((c) => c.dataset.key)), []);
  await page.locator('#reset').click();  // the curve without the points of the tests before
  await settled();
  const cases = [
    ['Color Wheels', 0.5, 0.235, 'ArrowRight', /^Midtones Wheel X=/m],
    ['RGB Curve', 0.5, 0.5, 'ArrowUp', /Curve|Points|In \d|Out \d/],
    ['HSL Key', 0.5, 0.2, 'ArrowLeft', /^Key [HSL] /m],
  ];
  for (const [key, u, v, arrow, nudged] of cases) {
    const hand = await dragOn(page, key, u, v, 0, 0);
    await hand.down();
    await hand.up();
    await settled();
    const taken = await gradeText();
    for (let k = 0; k < 5; k++) await page.keyboard.press(arrow);
    await page.waitForTimeout(600);  // the nudges rest, and the gesture ends
    await settled();
    const after = await gradeText();
    assert.notStrictEqual(after, taken, key + ': the arrows moved it');
    assert.match(after, nudged, key);
    await page.locator('#undo').click();
    await settled();
    assert.strictEqual(await gradeText(), taken, key + ': one Undo takes back the nudges');
  }
});

test('Shift-click on the picture adds its colour to the key, Alt-click removes it', async () => {
  await page.locator('#reset').click();
  await page.locator('#fit').click();
  await settled();
  await support.openGroup(page, 'HSL Secondary');
  await support.openGroup(page, 'Key');
  const pointOf = (x, y) => page.evaluate(({ x, y }) => {
    const box = pictureBox(), rect = view.getBoundingClientRect();
    return { x: rect.left + box.left + (x + 0.5) * box.width / state.picture.width,
             y: rect.top + box.top + (y + 0.5) * box.height / state.picture.height };
  }, { x, y });
  const hex = (rgb) => '#' + rgb.map((v) => Math.trunc(v).toString(16).padStart(2, '0')).join('');
  const cases = [['Shift', 'Key Add Color', 40], ['Alt', 'Key Remove Color', 120]];
  for (const [modifier, key, x] of cases) {
    const at = await pointOf(x, 45);
    await page.keyboard.down(modifier);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.up(modifier);
    await settled();
    assert.strictEqual(await page.locator(`input[type="color"][data-key="${key}"]`).inputValue(), hex([x * 255 / 160, 128, 255 - x]), key);
  }
  await page.locator('#reset').click();
  await settled();
});
