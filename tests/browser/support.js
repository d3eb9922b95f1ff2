// What the browser tests of tolvar grade's page share: the tool started and stopped, Debian's chromium opened
// on its page (through playwright-core, which downloads no browser), and the wait for the page to settle.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const { chromium } = require('playwright-core');

// tolvar grade with these arguments (and this environment); the process and the address it printed.
function startGrade(tool, args, env) {
  const child = spawn(tool, ['grade', ...args, '--no-browser'], { stdio: ['ignore', 'pipe', 'inherit'], env: env || process.env });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\//);
      if (found) resolve({ child, address: found[0] });
    });
    child.on('exit', (code) => reject(new Error('tolvar grade ended with ' + code)));
  });
}

// Ctrl-C, and the exit status it ends with.
async function stopGrade(child) {
  if (child.exitCode !== null) return child.exitCode;
  const ended = new Promise((resolve) => child.on('exit', resolve));
  child.kill('SIGINT');
  return ended;
}

// A headless chromium with a profile in `folder`, and its page.
async function openBrowser(folder, viewport = { width: 1280, height: 800 }) {
  const context = await chromium.launchPersistentContext(path.join(folder, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport,
  });
  const page = context.pages()[0] || await context.newPage();
  page.setDefaultTimeout(90000);  // a loaded machine, or the sanitizer build, answers slowly
  return { context, page };
}

// Every request the page made, and every request their answers started, has been answered.
async function settled(page) {
  const idle = () => page.waitForFunction(() => document.body.dataset.requests === '0' &&
    !document.querySelector('canvas[data-gesture="busy"]'));
  await idle();
  await page.waitForTimeout(100);
  await idle();
}

// Waits until the graded picture shown is the answer to a request made after `since`.
async function previewAfter(page, since) {
  await page.waitForFunction((since) => Number(document.getElementById('after').dataset.revision || 0) > since, since);
  await page.waitForLoadState('networkidle');
  return Number(await page.locator('#after').getAttribute('data-revision'));
}

// Opens the panel's group of controls with this name, when it is closed.
async function openGroup(page, name) {
  const group = page.locator('details', { has: page.locator(':scope > summary', { hasText: name }) }).first();
  if (!(await group.evaluate((d) => d.open))) await group.locator(':scope > summary').click();
}

// tolvar grade started on these arguments (and this environment) and its page opened in a browser with a
// profile in `folder`, once the page shows its first graded picture and has settled.
async function openGradePage(tool, args, folder, env) {
  const { child, address } = await startGrade(tool, args, env);
  const { context, page } = await openBrowser(folder);
  await page.goto(address);
  await page.waitForSelector('#after[data-revision]');
  await settled(page);
  return { server: child, address, context, page };
}

module.exports = { startGrade, stopGrade, openBrowser, openGradePage, settled, previewAfter, openGroup };
