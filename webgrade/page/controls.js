// The effect's controls as the page lays them out, picking a colour from the picture, and the values.
'use strict';

function decimals(control) { return Math.max(0, Math.min(6, control.precision || 0)); }

function sliderStep(control) {
  const d = decimals(control);
  return d === 0 ? 1 : Math.pow(10, -d);
}

// Changes of one control reach the tool one at a time, the newest value last. A change made within a
// gesture (a slider's drag) names it, so that the tool keeps the whole gesture as one step to undo.
const setters = new Map();
function setControl(key, value, gesture) {
  noteInput();
  let setter = setters.get(key);
  if (!setter) {
    setter = { next: null };
    setter.send = newestWins(() => {
      const { value, gesture } = setter.next;
      return call('api/set', gesture ? { key, value, gesture } : { key, value })
        .then((values) => applyValues(values))
        .catch((error) => complain(key + ': ' + error.message));
    });
    setters.set(key, setter);
  }
  setter.next = { value: String(value), gesture };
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
  // A drag (pointer held on the slider) is one gesture; the slider shows the grade whenever it is not held.
  const widget = { row: div, input: range, number, held: null };
  range.addEventListener('pointerdown', () => {
    widget.held = pageId + '.' + (++gesturesBegun);
    const release = () => {
      widget.held = null;
      window.removeEventListener('pointerup', release);
      window.removeEventListener('pointercancel', release);
    };
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
  });
  range.addEventListener('input', () => {
    number.value = Number(range.value).toFixed(decimals(control));
    setControl(control.key, range.value, widget.held);
  });
  // A double click puts back the default, in place of what its two clicks moved the slider to.
  range.addEventListener('dblclick', () => {
    widget.held = null;
    range.value = control.default;
    number.value = Number(control.default).toFixed(decimals(control));
    setControl(control.key, control.default);
  });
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
  return widget;
}

let gesturesBegun = 0;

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

// The colour is the picture's as it came, or as the key sees it after the primary corrections, taken by the
// tool from the full-resolution frame at the point clicked, whatever the preview's size.
function pickAt(event, into) {
  const control = into || state.picking.control;
  const box = pictureBox();
  const rect = view.getBoundingClientRect();
  const x = Math.floor((event.clientX - rect.left - box.left) / box.width * state.picture.width);
  const y = Math.floor((event.clientY - rect.top - box.top) / box.height * state.picture.height);
  if (x < 0 || y < 0 || x >= state.picture.width || y >= state.picture.height) {
    say('click inside the picture to pick ' + control.name + '; Esc cancels');
    return;
  }
  stopPicking();
  const params = { key: control.key, x, y, area: document.getElementById('pickArea').value,
                   afterPrimaries: document.getElementById('pickAfterPrimaries').checked ? 1 : 0 };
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

const kFirstGroup = 'Basic Correction';
const kSharpenKeys = new Set(['Sharpen', 'HSL Sharpen']);  // reach neighbours the reduced preview does not hold
const kColorWheelValue = /^(Shadows|Midtones|Highlights) Wheel (X|Y|Level)$/;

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
  state.luts = info.luts;
  document.title = info.picture.name + ' - Tolvar Color grade';
  const showMask = info.controls.find((control) => control.key === 'Key Show Mask');
  state.showMaskIndex = showMask ? showMask.index : -1;
  state.sharpenIndices = info.controls.filter((control) => kSharpenKeys.has(control.key)).map((control) => control.index);
  const stack = [panel];
  const lutKeys = new Set(['Input LUT', 'Look']);
  let colorWheels = null;
  const lutGroup = document.createElement('details');
  lutGroup.open = true;
  lutGroup.innerHTML = '<summary>LUTs</summary>';
  for (const control of info.controls) {
    state.controls[control.index] = control;
    const parent = stack[stack.length - 1];
    let widget = null;
    if (control.kind === 'group') {
      const details = document.createElement('details');
      // Open or closed as the user last left it on this machine, else as the effect starts it; the basic
      // correction, where a grade begins, starts open.
      const remembered = localStorage.getItem('tolvar.group.' + control.key);
      details.open = remembered === null ? !control.collapsed || control.key === kFirstGroup : remembered === '1';
      details.addEventListener('toggle', () => {
        localStorage.setItem('tolvar.group.' + control.key, details.open ? '1' : '0');
        if (details.open) drawStaleCustoms();
      });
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
      // The colour wheels' own values, which the effect keeps hidden behind its wheels, stay shown with the
      // wheels: the keyboard reaches X, Y and Level through them.
      if (colorWheels && kColorWheelValue.test(control.key)) widget.shownWith = colorWheels;
    } else if (control.kind === 'checkbox') {
      widget = checkboxRow(control);
    } else if (control.kind === 'popup') {
      widget = popupRow(control);
    } else if (control.kind === 'custom') {
      widget = customRow(control);
      if (control.key === 'Color Wheels') colorWheels = control.index;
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
    widget.row.hidden = !widget.alwaysShown && hidden.has(widget.shownWith ?? index);
    const value = values.values[index];
    if (control.kind === 'custom') {
      widget.height = values.heights[String(index)] || 0;
      widget.look = values.looks[String(index)];
      drawCustom(control, widget);
      continue;
    }
    if (value === null || value === undefined || !widget.input) continue;
    if (widget.input.type === 'color') {
      widget.input.value = '#' + value;
    } else if (widget.input.type === 'checkbox') {
      widget.input.checked = value !== 0;
    } else if (widget.input.tagName === 'SELECT') {
      widget.input.value = String(Math.round(value));
    } else {
      // A slider in the hand, or a number being typed, keeps what the user is doing; else both show the grade.
      if (!widget.held) widget.input.value = value;
      if (document.activeElement !== widget.number) widget.number.value = Number(value).toFixed(decimals(control));
    }
  }
  document.getElementById('undo').disabled = !values.undo;
  document.getElementById('redo').disabled = !values.redo;
  state.unsaved = values.unsaved;
  state.showMask = values.values[state.showMaskIndex] === 1;
  state.sharpened = state.sharpenIndices.some((index) => values.values[index] !== 0);
  markApproximate();
  document.getElementById('unsaved').hidden = !values.unsaved;
  document.title = (values.unsaved ? '* ' : '') + state.pictureName + ' - Tolvar Color grade';
  if (changed) refreshPictures();
}

async function loadValues() {
  applyValues(await call('api/values', null, 'GET'));
}
