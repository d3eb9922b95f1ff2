// The grading page: the picture, the effect's controls, and the effect's own custom controls, all driven
// through the tool on this machine. Every address is relative to the page's own (which holds its token).
// This file: the page's elements and state, its messages, and how requests reach the tool.
'use strict';

const pageId = Math.random().toString(36).slice(2);
const view = document.getElementById('view');
const after = document.getElementById('after');
const beforePicture = document.getElementById('beforePicture');
const splitLine = document.getElementById('splitLine');
const panel = document.getElementById('panel');
const status = document.getElementById('status');

const state = {
  controls: [],          // by host index
  widgets: new Map(),    // host index -> {row, input, number, canvas}
  panelWidth: 320,
  revision: 0,
  showBefore: false,
  split: false,
  splitAt: 0.5,
  zoom: null,            // picture pixels per screen pixel; null: the picture fits the view
  pan: { x: 0, y: 0 },   // how far a zoomed picture is moved from the view's centre, in CSS pixels
  wipe: 'vertical',      // the split's line: 'vertical' (before on the left) or 'horizontal' (before above)
  frame: null,           // the frame shown of a sequence; null for a single picture
  picking: null,         // the swatch a click on the picture picks into: {control, button}
  wipeStill: null,       // the still the split wipes against, {number, name}; null: the picture before the grade
};

function say(text) { status.textContent = text; delete status.dataset.error; }
// An error stays until the next request that succeeds.
function complain(text) { status.textContent = text; status.dataset.error = '1'; }

// Requests still on their way; the bar shows the page busy while any is. A request ends only after the
// handlers of its answer have run (the count drops on a later turn), so work they start keeps the page
// busy without a gap.
let requestsOut = 0;
function busy(change) {
  requestsOut += change;
  document.body.dataset.requests = String(requestsOut);
  document.getElementById('bar').classList.toggle('busy', requestsOut > 0);
}
// Every answer the page asks of the tool is JSON; the request counts as out until its answer is read and
// the handlers waiting on it have run.
async function call(path, params, method) {
  const query = params ? '?' + new URLSearchParams(params) : '';
  busy(1);
  try {
    const response = await fetch(path + query, { method: method || 'POST', cache: 'no-store' });
    if (!response.ok) {
      let why = response.statusText;
      try { why = (await response.json()).error; } catch (ignored) { /* not JSON */ }
      throw new Error(why);
    }
    if (status.dataset.error) say('');
    return await response.json();
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

// One request of a stream out at a time (or `most`); while they are out, only the newest further wish is kept,
// and it is sent when an answer is in. Every stream of the page (previews, control changes, custom controls)
// goes through one of these, so nothing piles up behind a slow answer and the newest always follows.
function newestWins(send, most = 1) {
  let out = 0, again = false;
  const run = () => {
    out++;
    Promise.resolve().then(send).catch(() => {}).finally(() => {
      out--;
      if (again) { again = false; run(); }
    });
  };
  return () => { if (out >= most) again = true; else run(); };
}

// The first input whose picture the page has not shown yet (performance.now()), for the figure in the bar.
let inputAt = null;
function noteInput() { if (inputAt === null) inputAt = performance.now(); }

// Work that takes a while (a still, snapshots, faces, an export, a comparison view) shows in the bar while it
// runs: what it is and the seconds so far. `after` milliseconds pass before it shows (work repeated at every
// move shows only when it is slow).
const tasks = new Map();
let tasksBegun = 0, progressTimer = 0;
function inProgress(label, work, after = 0) {
  const id = ++tasksBegun;
  tasks.set(id, { label, since: performance.now(), after });
  showProgress();
  return Promise.resolve(work).finally(() => { tasks.delete(id); showProgress(); });
}

function showProgress() {
  clearTimeout(progressTimer);
  const now = performance.now();
  const shown = [...tasks.values()].filter((task) => now - task.since >= task.after);
  const bar = document.getElementById('progress');
  if (shown.length === 0) bar.dataset.idle = '1';
  else delete bar.dataset.idle;
  document.getElementById('progressText').textContent =
    shown.map((task) => task.label + ' ' + ((now - task.since) / 1000).toFixed(1) + ' s').join(' · ');
  if (tasks.size > 0) progressTimer = setTimeout(showProgress, 100);
}
