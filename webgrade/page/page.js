// The grading page: the picture, the effect's controls, and the effect's own custom controls, all driven
// through the tool on this machine. Every address is relative to the page's own (which holds its token).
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
  frame: null,           // the frame shown of a sequence; null for a single picture
  picking: null,         // the swatch a click on the picture picks into: {control, button}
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

// --- The picture -----------------------------------------------------------------------------------------

// One request of a stream out at a time; while it is out, only the newest further wish is kept, and it is
// sent when the answer is in. Every stream of the page (previews, control changes, custom controls) goes
// through one of these, so nothing piles up behind a slow answer and the newest always follows.
function newestWins(send) {
  let out = false, again = false;
  const run = () => {
    out = true;
    Promise.resolve().then(send).catch(() => {}).finally(() => {
      out = false;
      if (again) { again = false; run(); }
    });
  };
  return () => { if (out) again = true; else run(); };
}

// The first input whose picture the page has not shown yet (performance.now()), for the figure in the bar.
let inputAt = null;
function noteInput() { if (inputAt === null) inputAt = performance.now(); }

// Every change asks for a new picture, one render in flight per view; the answer is raw RGBA drawn into
// the view's canvas as it came, so the preview is exact and costs no decoding.
const previews = {
  graded: { asked: 0, canvas: after },
  before: { asked: 0, canvas: beforePicture },
};
const kOtherPagesPoll = 2000;  // milliseconds

function previewSize() {
  const ratio = window.devicePixelRatio || 1;
  return { width: Math.max(1, Math.round(view.clientWidth * ratio)), height: Math.max(1, Math.round(view.clientHeight * ratio)) };
}

async function fetchPreview(which) {
  const stream = previews[which];
  const number = ++stream.asked;
  const input = inputAt;
  const size = previewSize();
  const params = { width: size.width, height: size.height, page: pageId, graded: which === 'graded' ? 1 : 0 };
  const withScopes = which === 'graded' && scopesShown();
  if (withScopes) params.scopes = 1;
  if (state.frame !== null) params.frame = state.frame;
  busy(1);
  try {
    const response = await fetch('api/preview?' + new URLSearchParams(params), { cache: 'no-store' });
    if (!response.ok) {
      // A frame the tool cannot show (unreadable, or not the sequence's size) says why, in place of the picture.
      let why = response.statusText;
      try { why = (await response.json()).error; } catch (ignored) { /* not JSON */ }
      stream.canvas.getContext('2d').clearRect(0, 0, stream.canvas.width, stream.canvas.height);
      stream.canvas.dataset.refused = why;
      complain('preview: ' + why);
      return;
    }
    if (response.status !== 200) return;
    const width = Number(response.headers.get('X-Width')), height = Number(response.headers.get('X-Height'));
    const body = await response.arrayBuffer();
    const pictureBytes = width * height * 4;
    if (body.byteLength !== pictureBytes + (withScopes ? kScopesBytes : 0)) throw new Error('the picture came incomplete');
    const pixels = new Uint8ClampedArray(body, 0, pictureBytes);
    if (withScopes) drawScopes(new Uint8Array(body, pictureBytes));
    const canvas = stream.canvas;
    if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    delete canvas.dataset.refused;
    canvas.dataset.revision = String(number);
    if (which === 'graded') {
      const ms = response.headers.get('X-Render-Ms');
      let figure = ms !== null ? 'render ' + ms + ' ms' : '';
      if (input !== null) {
        figure += ' · input to picture ' + Math.round(performance.now() - input) + ' ms';
        if (inputAt === input) inputAt = null;
      }
      document.getElementById('renderTime').textContent = figure;
    }
  } catch (error) {
    complain('preview: ' + error.message);
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

const previewQueues = { graded: newestWins(() => fetchPreview('graded')), before: newestWins(() => fetchPreview('before')) };
function requestPreview(which) { previewQueues[which](); }

// --- Scopes ----------------------------------------------------------------------------------------------

// As the tool packs them: five 256x256 plots (luma waveform, red, green and blue parade, vectorscope), then
// four 256-bin histograms (red, green, blue, luma).
const kScope = 256;
const kScopesBytes = 5 * kScope * kScope + 4 * kScope;
const kSkinToneDegrees = 123;  // the skin tone line, counter-clockwise from +Cb
const scopeNames = ['Waveform', 'Parade', 'Vectorscope', 'Histogram'];

function scopesShown() { return scopeNames.some((name) => !document.getElementById('scope' + name).hidden); }

// One plot of intensities into a canvas at (left, 0), in the colour [r, g, b].
function plotInto(context, bytes, plot, left, colour) {
  const image = context.createImageData(kScope, kScope);
  const cells = bytes.subarray(plot * kScope * kScope, (plot + 1) * kScope * kScope);
  for (let i = 0; i < cells.length; i++) {
    const v = cells[i] / 255;
    image.data.set([colour[0] * v, colour[1] * v, colour[2] * v, 255], i * 4);
  }
  context.putImageData(image, left, 0);
}

function drawScopes(bytes) {
  const waveform = document.getElementById('scopeWaveform');
  if (!waveform.hidden) plotInto(waveform.getContext('2d'), bytes, 0, 0, [230, 230, 230]);
  const parade = document.getElementById('scopeParade');
  if (!parade.hidden) {
    const context = parade.getContext('2d');
    [[255, 70, 70], [70, 255, 70], [90, 140, 255]].forEach((colour, k) => plotInto(context, bytes, 1 + k, k * kScope, colour));
  }
  const vectorscope = document.getElementById('scopeVectorscope');
  if (!vectorscope.hidden) {
    const context = vectorscope.getContext('2d');
    plotInto(context, bytes, 4, 0, [120, 255, 140]);
    const c = kScope / 2;
    context.strokeStyle = 'rgba(255, 255, 255, 0.35)';
    context.beginPath();
    context.arc(c, c, c - 1, 0, 2 * Math.PI);
    context.moveTo(c - 6, c); context.lineTo(c + 6, c);
    context.moveTo(c, c - 6); context.lineTo(c, c + 6);
    context.stroke();
    const angle = kSkinToneDegrees * Math.PI / 180;
    context.strokeStyle = 'rgba(255, 200, 150, 0.8)';
    context.beginPath();
    context.moveTo(c, c);
    context.lineTo(c + Math.cos(angle) * (c - 1), c - Math.sin(angle) * (c - 1));
    context.stroke();
  }
  const histogram = document.getElementById('scopeHistogram');
  if (!histogram.hidden) {
    const context = histogram.getContext('2d');
    context.globalCompositeOperation = 'source-over';
    context.fillStyle = '#000';
    context.fillRect(0, 0, histogram.width, histogram.height);
    context.globalCompositeOperation = 'lighter';
    const bins = bytes.subarray(5 * kScope * kScope);
    ['rgb(200, 50, 50)', 'rgb(50, 200, 50)', 'rgb(60, 90, 220)', 'rgb(110, 110, 110)'].forEach((colour, k) => {
      context.fillStyle = colour;
      for (let x = 0; x < kScope; x++) {
        const h = bins[k * kScope + x] * histogram.height / 255;
        context.fillRect(x, histogram.height - h, 1, h);
      }
    });
    context.globalCompositeOperation = 'source-over';
  }
}

function showPictures() {
  const before = state.showBefore || state.split;
  beforePicture.hidden = !before;
  splitLine.hidden = !state.split;
  view.classList.toggle('split', state.split);
  if (state.split) {
    // The picture before the grade on the left of the line, the graded one on the right.
    const box = pictureBox();
    const x = box.left + box.width * state.splitAt;
    beforePicture.style.clipPath = 'inset(0 ' + (view.clientWidth - x) + 'px 0 0)';
    splitLine.style.left = x + 'px';
  } else {
    beforePicture.style.clipPath = '';
  }
  document.getElementById('before').setAttribute('aria-pressed', String(state.showBefore));
}

// Where the fitted picture lies in the view, in CSS pixels.
function pictureBox() {
  const w = view.clientWidth, h = view.clientHeight;
  const scale = Math.min(w / state.picture.width, h / state.picture.height);
  const width = state.picture.width * scale, height = state.picture.height * scale;
  return { left: (w - width) / 2, top: (h - height) / 2, width, height };
}

function refreshPictures() {
  requestPreview('graded');
  if (state.showBefore || state.split) requestPreview('before');
}

// --- Controls --------------------------------------------------------------------------------------------

function decimals(control) { return Math.max(0, Math.min(6, control.precision || 0)); }

function sliderStep(control) {
  const d = decimals(control);
  return d === 0 ? 1 : Math.pow(10, -d);
}

// Changes of one control reach the tool one at a time, the newest value last.
const setters = new Map();
function setControl(key, value) {
  noteInput();
  let setter = setters.get(key);
  if (!setter) {
    setter = { next: null };
    setter.send = newestWins(() => {
      const value = setter.next;
      return call('api/set', { key, value })
        .then((values) => applyValues(values))
        .catch((error) => complain(key + ': ' + error.message));
    });
    setters.set(key, setter);
  }
  setter.next = String(value);
  setter.send();
}

function row(control, className) {
  const div = document.createElement('div');
  div.className = 'control ' + className;
  const label = document.createElement('label');
  label.textContent = control.name || control.key;
  label.title = (control.name || control.key) + ' (' + control.key + ')';
  div.appendChild(label);
  return { div, label };
}

function sliderRow(control) {
  const { div, label } = row(control, 'slider');
  const range = document.createElement('input');
  range.type = 'range';
  range.min = control.sliderMin;
  range.max = control.sliderMax;
  range.step = sliderStep(control);
  range.dataset.key = control.key;
  range.id = 'c' + control.index;
  label.htmlFor = range.id;
  const number = document.createElement('input');
  number.type = 'number';
  number.min = control.min;
  number.max = control.max;
  number.step = sliderStep(control);
  number.setAttribute('aria-label', control.name);
  range.addEventListener('input', () => {
    number.value = Number(range.value).toFixed(decimals(control));
    setControl(control.key, range.value);
  });
  range.addEventListener('dblclick', () => setControl(control.key, control.default));
  // Enter (or leaving the box) applies; a number the control cannot hold is shown refused and put back.
  number.addEventListener('change', () => {
    const value = Number(number.value);
    if (number.value.trim() === '' || !Number.isFinite(value) || value < control.min || value > control.max) {
      number.classList.add('refused');
      number.title = 'the value must lie in ' + control.min + '..' + control.max;
      complain(control.name + ': the value must lie in ' + control.min + '..' + control.max);
      setTimeout(() => {
        number.classList.remove('refused');
        number.title = '';
        number.value = Number(range.value).toFixed(decimals(control));
      }, kRefusedShownFor);
      return;
    }
    range.value = number.value;
    setControl(control.key, number.value);
  });
  div.append(range, number);
  return { row: div, input: range, number };
}

const kRefusedShownFor = 1200;  // milliseconds

// A button the effect answers when it is pressed (the HSL key's Reset).
function buttonRow(control) {
  const { div, label } = row(control, 'button');
  label.textContent = '';
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = control.name || control.key;
  button.dataset.key = control.key;
  button.addEventListener('click', () => {
    noteInput();
    call('api/press', { key: control.key }).then(applyValues).catch((error) => complain(control.name + ': ' + error.message));
  });
  div.appendChild(button);
  return { row: div };
}

function checkboxRow(control) {
  const { div, label } = row(control, 'checkbox');
  const span = document.createElement('span');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.dataset.key = control.key;
  box.id = 'c' + control.index;
  label.htmlFor = box.id;
  box.addEventListener('change', () => setControl(control.key, box.checked ? 1 : 0));
  span.append(box, document.createTextNode(' ' + (control.caption || '')));
  div.appendChild(span);
  return { row: div, input: box };
}

function popupRow(control) {
  const { div, label } = row(control, 'popup');
  const select = document.createElement('select');
  select.dataset.key = control.key;
  select.id = 'c' + control.index;
  label.htmlFor = select.id;
  control.choices.forEach((choice, k) => {
    const option = document.createElement('option');
    option.value = String(k + 1);
    option.textContent = choice;
    select.appendChild(option);
  });
  select.addEventListener('change', () => setControl(control.key, select.value));
  div.appendChild(select);
  return { row: div, input: select };
}

// A colour swatch: the colour picked is handed to the effect, which sets its key or selector from it. The
// colour comes from the colour chooser, or from the picture after "Pick".
function colorRow(control) {
  const { div, label } = row(control, 'color');
  const swatch = document.createElement('input');
  swatch.type = 'color';
  swatch.dataset.key = control.key;
  swatch.id = 'c' + control.index;
  label.htmlFor = swatch.id;
  swatch.addEventListener('change', () =>
    call('api/pick', { key: control.key, color: swatch.value.slice(1) })
      .then(applyValues)
      .catch((error) => complain(control.name + ': ' + error.message)));
  const pick = document.createElement('button');
  pick.type = 'button';
  pick.textContent = 'Pick';
  pick.dataset.pick = control.key;
  pick.title = 'Click the picture to pick this colour from it (Esc cancels)';
  pick.setAttribute('aria-pressed', 'false');
  pick.addEventListener('click', () => (state.picking && state.picking.button === pick ? stopPicking() : startPicking(control, pick)));
  div.append(swatch, pick);
  return { row: div, input: swatch };
}

// --- Picking a colour from the picture -------------------------------------------------------------------

function startPicking(control, button) {
  stopPicking();
  state.picking = { control, button };
  button.setAttribute('aria-pressed', 'true');
  view.classList.add('picking');
  say('click the picture to pick ' + control.name + '; Esc cancels');
}

function stopPicking() {
  if (!state.picking) return;
  state.picking.button.setAttribute('aria-pressed', 'false');
  state.picking = null;
  view.classList.remove('picking');
  say('');
}

// The colour is the picture's as it came, taken by the tool from the full-resolution frame at the point
// clicked, whatever the preview's size or grade.
function pickAt(event) {
  const { control } = state.picking;
  const box = pictureBox();
  const rect = view.getBoundingClientRect();
  const x = Math.floor((event.clientX - rect.left - box.left) / box.width * state.picture.width);
  const y = Math.floor((event.clientY - rect.top - box.top) / box.height * state.picture.height);
  if (x < 0 || y < 0 || x >= state.picture.width || y >= state.picture.height) {
    say('click inside the picture to pick ' + control.name + '; Esc cancels');
    return;
  }
  stopPicking();
  const params = { key: control.key, x, y, area: document.getElementById('pickArea').value };
  if (state.frame !== null) params.frame = state.frame;
  call('api/pick', params).then(applyValues).catch((error) => complain(control.name + ': ' + error.message));
}

// The numbered LUT files as a choice for a LUT control, which holds a LUT number (0: none).
function lutRow(control, luts) {
  const { div, label } = row(control, 'popup');
  const select = document.createElement('select');
  select.dataset.key = control.key;
  select.id = 'c' + control.index;
  label.htmlFor = select.id;
  const none = document.createElement('option');
  none.value = '0';
  none.textContent = 'None';
  select.appendChild(none);
  for (const lut of luts) {
    const option = document.createElement('option');
    option.value = String(lut.number);
    option.textContent = lut.file;
    select.appendChild(option);
  }
  select.addEventListener('change', () => setControl(control.key, select.value));
  div.appendChild(select);
  return { row: div, input: select, lut: true };
}

function customRow(control) {
  const div = document.createElement('div');
  div.className = 'custom';
  const title = document.createElement('div');
  title.textContent = control.name;
  const canvas = document.createElement('canvas');
  canvas.dataset.key = control.key;
  canvas.setAttribute('aria-label', control.name);
  div.append(title, canvas);
  const widget = { row: div, canvas, height: 0, drawn: -1, redraw: null };
  attachGestures(control, widget);
  return widget;
}

// The effect draws its own control at the page's pixel ratio; the canvas shows it at its size in panel units.
// Only a shown control is drawn, one drawing in flight, the newest wish after it.
function drawCustom(control, widget) {
  if (widget.row.hidden || widget.height < 1) return;
  if (!widget.redraw) widget.redraw = newestWins(() => fetchCustom(control, widget));
  widget.redraw();
}

async function fetchCustom(control, widget) {
  const scale = Math.min(4, Math.max(0.5, window.devicePixelRatio || 1));
  const revision = state.revision;
  busy(1);
  try {
    const response = await fetch('api/custom?' + new URLSearchParams({ index: control.index, scale }), { cache: 'no-store' });
    if (!response.ok) return;
    const bitmap = await createImageBitmap(await response.blob());
    const canvas = widget.canvas;
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.style.width = state.panelWidth + 'px';
    canvas.style.height = widget.height + 'px';
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    widget.drawn = revision;
    canvas.dataset.revision = String(revision);
  } catch (error) {
    complain(control.name + ': ' + error.message);
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

// Mouse gestures go to the effect's own handling as a host sends them: the click with its count and the
// Command/Control key, the drags while the effect asks for them, and the release.
function attachGestures(control, widget) {
  const canvas = widget.canvas;
  const pointOf = (event) => {
    const box = canvas.getBoundingClientRect();
    return { x: Math.round((event.clientX - box.left) * state.panelWidth / box.width),
             y: Math.round((event.clientY - box.top) * widget.height / box.height) };
  };
  // The gesture's events go out one at a time, in order; drags waiting behind another are merged into the
  // newest point. The tool drops drags the effect did not ask for.
  const queue = [];
  let busy = false;
  const pump = () => {
    if (busy || queue.length === 0) return;
    busy = true;
    const item = queue.shift();
    call('api/gesture', Object.assign({ kind: item.kind, index: control.index, x: item.point.x, y: item.point.y }, item.extra))
      .then((answer) => {
        applyValues(answer.values);
        if (!answer.changed) drawCustom(control, widget);
      })
      .catch((error) => complain(error.message))
      .finally(() => {
        busy = false;
        if (queue.length === 0) widget.canvas.dataset.gesture = 'idle';
        pump();
      });
  };
  const post = (kind, point, extra) => {
    noteInput();
    const last = queue[queue.length - 1];
    if (kind === 'drag' && last && last.kind === 'drag') last.point = point;
    else queue.push({ kind, point, extra: extra || {} });
    widget.canvas.dataset.gesture = 'busy';
    pump();
  };
  const move = (event) => post('drag', pointOf(event));
  const up = (event) => {
    window.removeEventListener('mousemove', move);
    window.removeEventListener('mouseup', up);
    post('up', pointOf(event));
  };
  canvas.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const point = pointOf(event);
    const extra = { clicks: Math.max(1, Math.min(3, event.detail || 1)), command: event.ctrlKey || event.metaKey ? 1 : 0 };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    post('down', point, extra);
  });
}

function buildPanel(info) {
  state.panelWidth = info.panelWidth;
  state.picture = info.picture;
  document.getElementById('title').textContent = info.picture.name;
  if (info.picture.frames) {
    const slider = document.getElementById('frame');
    slider.min = info.picture.frames.first;
    slider.max = info.picture.frames.last;
    slider.value = info.picture.frames.first;
    state.frame = info.picture.frames.first;
    document.getElementById('frameNumber').textContent = String(state.frame);
    document.getElementById('frames').hidden = false;
  }
  state.pictureName = info.picture.name;
  document.title = info.picture.name + ' - Tolvar Color grade';
  const showMask = info.controls.find((control) => control.key === 'Key Show Mask');
  state.showMaskIndex = showMask ? showMask.index : -1;
  const stack = [panel];
  const lutKeys = new Set(['Input LUT', 'Look']);
  const lutGroup = document.createElement('details');
  lutGroup.open = true;
  lutGroup.innerHTML = '<summary>LUTs</summary>';
  for (const control of info.controls) {
    state.controls[control.index] = control;
    const parent = stack[stack.length - 1];
    let widget = null;
    if (control.kind === 'group') {
      const details = document.createElement('details');
      // Open or closed as the user last left it on this machine, else as the effect starts it.
      const remembered = localStorage.getItem('tolvar.group.' + control.key);
      details.open = remembered === null ? !control.collapsed : remembered === '1';
      details.addEventListener('toggle', () => localStorage.setItem('tolvar.group.' + control.key, details.open ? '1' : '0'));
      const summary = document.createElement('summary');
      summary.textContent = control.name;
      details.appendChild(summary);
      parent.appendChild(details);
      stack.push(details);
      widget = { row: details };
    } else if (control.kind === 'end') {
      if (stack.length > 1) stack.pop();
      continue;
    } else if (lutKeys.has(control.key)) {
      widget = lutRow(control, info.luts);
      widget.alwaysShown = true;
      lutGroup.appendChild(widget.row);
    } else if (control.kind === 'slider') {
      widget = sliderRow(control);
    } else if (control.kind === 'checkbox') {
      widget = checkboxRow(control);
    } else if (control.kind === 'popup') {
      widget = popupRow(control);
    } else if (control.kind === 'custom') {
      widget = customRow(control);
    } else if (control.kind === 'button') {
      widget = buttonRow(control);
    } else if (control.kind === 'color') {
      widget = colorRow(control);
    } else {
      continue;
    }
    if (control.kind !== 'group' && !widget.alwaysShown) parent.appendChild(widget.row);
    state.widgets.set(control.index, widget);
  }
  if (lutGroup.children.length > 1) panel.prepend(lutGroup);
}

function applyValues(values) {
  if (values.revision < state.revision) return;  // an answer overtaken by a newer one
  const hidden = new Set(values.hidden);
  const changed = values.revision !== state.revision;
  state.revision = values.revision;
  for (const [index, widget] of state.widgets) {
    const control = state.controls[index];
    widget.row.hidden = !widget.alwaysShown && hidden.has(index);
    const value = values.values[index];
    if (control.kind === 'custom') {
      const height = values.heights[String(index)] || 0;
      widget.height = height;
      if ((changed || widget.drawn < 0) && !widget.row.hidden) drawCustom(control, widget);
      continue;
    }
    if (value === null || value === undefined || !widget.input) continue;
    if (widget.input.type === 'color') {
      widget.input.value = '#' + value;
    } else if (widget.input.type === 'checkbox') {
      widget.input.checked = value !== 0;
    } else if (widget.input.tagName === 'SELECT') {
      widget.input.value = String(Math.round(value));
    } else if (document.activeElement !== widget.input && document.activeElement !== widget.number) {
      widget.input.value = value;
      widget.number.value = Number(value).toFixed(decimals(control));
    }
  }
  document.getElementById('undo').disabled = !values.undo;
  document.getElementById('redo').disabled = !values.redo;
  state.unsaved = values.unsaved;
  state.showMask = values.values[state.showMaskIndex] === 1;
  document.getElementById('unsaved').hidden = !values.unsaved;
  document.title = (values.unsaved ? '* ' : '') + state.pictureName + ' - Tolvar Color grade';
  if (changed) refreshPictures();
}

async function loadValues() {
  applyValues(await call('api/values', null, 'GET'));
}

// --- The bar ---------------------------------------------------------------------------------------------

function action(path, done) {
  return () => call(path).then(done).catch((error) => complain(error.message));
}

function wire() {
  // A scope shown asks for a picture with its scopes; the choice is remembered with the page's other habits.
  for (const toggle of document.querySelectorAll('#scopeToggles input')) {
    const name = toggle.dataset.scope;
    toggle.checked = localStorage.getItem('tolvar.scope.' + name) === '1';
    document.getElementById('scope' + name).hidden = !toggle.checked;
    toggle.addEventListener('change', () => {
      document.getElementById('scope' + name).hidden = !toggle.checked;
      localStorage.setItem('tolvar.scope.' + name, toggle.checked ? '1' : '0');
      if (toggle.checked) requestPreview('graded');
    });
  }
  document.getElementById('before').addEventListener('click', () => {
    state.showBefore = !state.showBefore;
    showPictures();
    if (state.showBefore) requestPreview('before');
  });
  document.getElementById('split').addEventListener('change', (event) => {
    state.split = event.target.checked;
    showPictures();
    if (state.split) requestPreview('before');
  });
  const moveSplit = (event) => {
    const box = pictureBox();
    const rect = view.getBoundingClientRect();
    state.splitAt = Math.max(0, Math.min(1, (event.clientX - rect.left - box.left) / box.width));
    showPictures();
  };
  view.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    if (state.picking) {
      event.preventDefault();
      pickAt(event);
      return;
    }
    if (!state.split) return;
    moveSplit(event);
    const stop = () => { window.removeEventListener('mousemove', moveSplit); window.removeEventListener('mouseup', stop); };
    window.addEventListener('mousemove', moveSplit);
    window.addEventListener('mouseup', stop);
  });
  // One grade for every frame: another frame is only another preview.
  document.getElementById('frame').addEventListener('input', (event) => {
    state.frame = Number(event.target.value);
    document.getElementById('frameNumber').textContent = String(state.frame);
    say('');
    refreshPictures();
  });
  document.getElementById('undo').addEventListener('click', action('api/undo', applyValues));
  document.getElementById('redo').addEventListener('click', action('api/redo', applyValues));
  document.getElementById('reset').addEventListener('click', action('api/reset', applyValues));
  document.getElementById('save').addEventListener('click', action('api/save', (answer) => {
    say('saved ' + answer.grade);
    return loadValues();
  }));
  document.getElementById('export').addEventListener('click', () => {
    // Show Mask is a viewing aid; an export with it on holds the mask, which is seldom meant.
    if (state.showMask && !window.confirm('Show Mask is on: the exported picture will show the key\'s mask, not the grade. Export anyway?')) {
      say('export cancelled: Show Mask is on');
      return;
    }
    say('exporting...');
    action('api/export', (answer) => {
      say('exported ' + answer.picture);
      return loadValues();
    })();
  });
  // Changes not saved are not lost without a word.
  window.addEventListener('beforeunload', (event) => {
    if (!state.unsaved) return;
    event.preventDefault();
    event.returnValue = '';
  });
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && state.picking) {
      event.preventDefault();
      stopPicking();
      return;
    }
    const typing = event.target.tagName === 'INPUT' && event.target.type === 'number';
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z' && !typing) {
      event.preventDefault();
      action(event.shiftKey ? 'api/redo' : 'api/undo', applyValues)();
    } else if (event.key === 'b' && !typing && !event.ctrlKey && !event.metaKey) {
      document.getElementById('before').click();
    }
  });
  let resizeTimer = 0;
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { showPictures(); refreshPictures(); }, 100);
  });
}

async function start() {
  try {
    const info = await call('api/controls', null, 'GET');
    buildPanel(info);
    wire();
    await loadValues();
    showPictures();
    refreshPictures();
    // Another page on the same grade may change it; what it changed shows here within a moment.
    setInterval(() => { if (!document.hidden) loadValues().catch(() => say('the tool is not answering')); }, kOtherPagesPoll);
  } catch (error) {
    say('cannot load the page: ' + error.message);
  }
}

start();
