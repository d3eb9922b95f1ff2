// tolvar grade's page as a colourist meets it: Debian's chromium driven by playwright-core through the page on
// a 24-megapixel photograph (6000x4000) in a 1920x1200 window, with the scopes off and on, with a still beside
// the frame (Compare on), fitted and at 1:1, and fitted in a 3840x2160 window.
// For each: the median time from a slider's input to its picture on screen (20 moves, each waited for), and
// the pictures shown during a 3-second drag at 60 inputs a second, with the time from the last input to the
// last picture. Then the median of three of each of the slow tasks, click to answer: grab still, snapshots,
// Find faces and Export. Not part of make test:
//   node bench/browser/grade-page-bench.js build/cli/tolvar
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('../../tests/browser/support');

const kPhotograph = '/usr/lib/python3/dist-packages/skimage/data/coffee.png';  // python3-skimage
const kMoves = 20;
const kDragMs = 3000;
const kInputEveryMs = 1000 / 60;
const kWindow = { width: 1920, height: 1200 };
const k4kWindow = { width: 3840, height: 2160 };

// The photograph enlarged to 24 megapixels with a camera's grain, so that no two neighbours are alike.
function writePicture(folder) {
  const picture = path.join(folder, 'photo-24mp.ppm');
  execFileSync('oiiotool', [kPhotograph, '--resize', '6000x4000', '--noise:type=gaussian:mean=0:stddev=0.012',
                            '-d', 'uint8', '-o', picture]);
  return picture;
}

// One slider input, then the time until the picture it asked for is on screen (measured inside the page).
function oneMove(page, value) {
  return page.evaluate((value) => new Promise((resolve) => {
    const slider = document.querySelector('input[type="range"][data-key="Exposure"]');
    const canvas = document.getElementById('after');
    const shown = Number(canvas.dataset.revision || 0);
    const start = performance.now();
    const watch = new MutationObserver(() => {
      if (Number(canvas.dataset.revision) <= shown) return;
      watch.disconnect();
      requestAnimationFrame(() => resolve(performance.now() - start));
    });
    watch.observe(canvas, { attributes: true, attributeFilter: ['data-revision'] });
    slider.value = String(value);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }), value);
}

// A drag of kDragMs: inputs at 60 a second; the pictures shown meanwhile and after the last input.
function drag(page) {
  return page.evaluate(({ kDragMs, kInputEveryMs }) => new Promise((resolve) => {
    const slider = document.querySelector('input[type="range"][data-key="Exposure"]');
    const canvas = document.getElementById('after');
    const shownAt = [];
    const watch = new MutationObserver(() => shownAt.push(performance.now()));
    watch.observe(canvas, { attributes: true, attributeFilter: ['data-revision'] });
    const start = performance.now();
    let lastInput = start;
    const timer = setInterval(() => {
      const t = performance.now() - start;
      if (t > kDragMs) {
        clearInterval(timer);
        const waitForRest = () => {
          if (document.body.dataset.requests !== '0') return setTimeout(waitForRest, 20);
          watch.disconnect();
          const during = shownAt.filter((at) => at <= lastInput).length;
          resolve({ perSecond: during / ((lastInput - start) / 1000), tail: shownAt[shownAt.length - 1] - lastInput });
        };
        return waitForRest();
      }
      slider.value = String((Math.sin(t / 400) * 2).toFixed(2));
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      lastInput = performance.now();
    }, kInputEveryMs);
  }), { kDragMs, kInputEveryMs });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(page, label) {
  await support.settled(page);
  const times = [];
  for (let k = 0; k < kMoves; k++) {
    times.push(await oneMove(page, k % 2 ? 0.4 : 0.3));
    await support.settled(page);
  }
  const dragged = await drag(page);
  await support.settled(page);
  const size = await page.evaluate(() => document.getElementById('after').width + 'x' + document.getElementById('after').height);
  const render = await page.locator('#renderTime').textContent();
  console.log(`${label.padEnd(22)} preview ${size.padEnd(10)} input->picture median ${median(times).toFixed(0)} ms ` +
              `(p90 ${[...times].sort((a, b) => a - b)[Math.floor(times.length * 0.9)].toFixed(0)}), drag ` +
              `${dragged.perSecond.toFixed(1)} pictures/s, last ${dragged.tail.toFixed(0)} ms after the last input` +
              ` [${render}]`);
}

async function setScopes(page, on) {
  for (const name of ['Waveform', 'Parade', 'Vectorscope', 'Histogram']) {
    const toggle = page.locator(`input[data-scope="${name}"]`);
    if (on) await toggle.check(); else await toggle.uncheck();
  }
}

// The median time of three clicks on `button`, each until the page has its answer and has settled.
async function timeTask(page, label, button) {
  const times = [];
  for (let k = 0; k < 3; k++) {
    const start = Date.now();
    await page.locator(button).click();
    await page.waitForFunction(() => document.getElementById('progress').dataset.idle === '1');
    await support.settled(page);
    times.push(Date.now() - start);
  }
  console.log(`${label.padEnd(22)} median ${median(times)} ms (${times.join(', ')} ms)`);
}

async function main() {
  const tool = path.resolve(process.argv[2] || 'build/cli/tolvar');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvar-page-bench-'));
  let server, context;
  try {
    const picture = writePicture(folder);
    let address;
    ({ child: server, address } = await support.startGrade(tool, [picture, '--grade', path.join(folder, 'photo.grade')]));
    ({ context } = await support.openBrowser(folder, kWindow));
    const page = context.pages()[0];
    await page.goto(address);
    await page.waitForSelector('#after[data-revision]');
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}, ${os.cpus().length} cores`);
    await support.openGroup(page, 'Basic Correction');
    for (const scopes of [false, true]) {
      await setScopes(page, scopes);
      await measure(page, 'fit, scopes ' + (scopes ? 'on' : 'off'));
    }
    await setScopes(page, false);
    await page.locator('#actualSize').click();
    await measure(page, '1:1, scopes off');
    await page.setViewportSize(k4kWindow);
    await page.locator('#fit').click();
    await page.waitForTimeout(300);
    await measure(page, '4K window, fit');
    // Last, as a still in the gallery takes room from the view.
    await page.setViewportSize(kWindow);
    await page.waitForTimeout(300);
    await page.locator('#grabStill').click();
    await page.waitForSelector('#stills figure[data-still="1"]');
    await page.locator('#stills figure[data-still="1"] img').click();
    await page.waitForSelector('#stills figure.compared');
    await measure(page, 'fit, Compare on');
    await page.locator('#compareOff').click();
    await page.waitForSelector('#stills figure.compared', { state: 'detached' });
    for (const [label, button] of [['grab still', '#grabStill'], ['snapshots', '#takeSnapshots'],
                                   ['Find faces', '#findFaces'], ['Export', '#export']])
      await timeTask(page, label, button);
  } finally {
    if (context) await context.close();
    if (server) await support.stopGrade(server);
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
