// The effect's own custom controls: drawn by the effect, answering the mouse through its own handling.
'use strict';

function customRow(control) {
  const div = document.createElement('div');
  div.className = 'custom';
  const title = document.createElement('div');
  title.textContent = control.name;
  const canvas = document.createElement('canvas');
  canvas.dataset.key = control.key;
  canvas.tabIndex = 0;  // the keyboard reaches it: the arrows nudge what the mouse last took hold of there
  canvas.setAttribute('aria-label', control.name + ': the arrow keys nudge the wheel, point or handle last clicked (Shift: ten times as far)');
  div.append(title, canvas);
  const widget = { row: div, canvas, height: 0, look: null, drawnLook: null, redraw: null };
  attachGestures(control, widget);
  return widget;
}

// The effect draws its own control at the page's pixel ratio; the canvas shows it at its size in panel units.
// Only a control the user can see is drawn (neither hidden by the effect nor in a closed group), and only when
// what it shows may have changed; one drawing in flight, the newest wish after it.
function customSeen(widget) { return !widget.row.hidden && widget.height >= 1 && !widget.row.closest('details:not([open])'); }

function drawCustom(control, widget) {
  if (!customSeen(widget) || widget.drawnLook === widget.look) return;
  if (!widget.redraw) widget.redraw = newestWins(() => fetchCustom(control, widget));
  widget.redraw();
}

// The custom controls a group just opened shows, drawn if they are out of date.
function drawStaleCustoms() {
  for (const [index, widget] of state.widgets)
    if (state.controls[index].kind === 'custom') drawCustom(state.controls[index], widget);
}

async function fetchCustom(control, widget) {
  if (!customSeen(widget) || widget.drawnLook === widget.look) return;
  const scale = Math.min(4, Math.max(0.5, window.devicePixelRatio || 1));
  const look = widget.look;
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
    bitmap.close();
    widget.drawnLook = look;
    canvas.dataset.drawn = String((Number(canvas.dataset.drawn) || 0) + 1);
  } catch (error) {
    complain(control.name + ': ' + error.message);
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

const kNudges = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
const kFarNudge = 10;    // panel units a press with Shift
const kNudgeRest = 400;  // milliseconds without a press that end a run of nudges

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
    call('api/gesture', Object.assign({ kind: item.kind, index: control.index, x: item.point.x, y: item.point.y, page: pageId }, item.extra))
      .then((answer) => {
        applyValues(answer.values);
        // What the effect highlights (the wheel or point in hand, the curve's channel) changes with no value.
        if (!answer.changed) { widget.drawnLook = null; drawCustom(control, widget); }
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
  // Where the wheel's marker, the curve's point or the key bar's handle last taken with the mouse now lies.
  let inHand = null;
  const move = (event) => { inHand = pointOf(event); post('drag', inHand); };
  const up = (event) => {
    window.removeEventListener('mousemove', move);
    window.removeEventListener('mouseup', up);
    inHand = pointOf(event);
    post('up', inHand);
  };
  // The arrow keys nudge it as a drag of the mouse would move it, through the effect's own handling: taken
  // where it lies, moved a panel unit a press (ten with Shift), let go once the keys rest; a run of presses is
  // one gesture, so one step to undo.
  let nudging = false, restTimer = 0;
  const letGo = () => {
    clearTimeout(restTimer);
    if (!nudging) return;
    nudging = false;
    post('up', inHand);
  };
  canvas.addEventListener('keydown', (event) => {
    const step = kNudges[event.key];
    if (!step || !inHand || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    clearTimeout(restTimer);
    if (!nudging) {
      nudging = true;
      post('down', inHand, { clicks: 1, command: 0 });
    }
    const by = event.shiftKey ? kFarNudge : 1;
    inHand = { x: inHand.x + step[0] * by, y: inHand.y + step[1] * by };
    post('drag', inHand);
  });
  canvas.addEventListener('keyup', (event) => {
    if (kNudges[event.key]) { clearTimeout(restTimer); restTimer = setTimeout(letGo, kNudgeRest); }
  });
  canvas.addEventListener('blur', letGo);
  canvas.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    letGo();
    canvas.focus({ preventScroll: true });
    const point = pointOf(event);
    inHand = point;
    const extra = { clicks: Math.max(1, Math.min(3, event.detail || 1)), command: event.ctrlKey || event.metaKey ? 1 : 0 };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    post('down', point, extra);
  });
}
