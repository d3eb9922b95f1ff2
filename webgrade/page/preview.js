// The picture: previews of the graded picture and of the picture before the grade, and where they lie.
'use strict';

// Every change asks for a new picture, one render in flight per view; the answer is a lightly compressed
// PNG (exact, a fraction of the raw pixels' size) drawn into the view's canvas as it came.
const previews = {
  graded: { asked: 0, canvas: after },
  before: { asked: 0, canvas: beforePicture },
};
const kOtherPagesPoll = 2000;  // milliseconds

const kLargestPreviewSide = 4096;  // a zoomed preview larger than this is drawn magnified

// The preview is the whole picture at the size it is shown, so panning needs no new picture.
function previewSize() {
  const ratio = window.devicePixelRatio || 1;
  const box = pictureBox();
  const side = (shown, full) => Math.max(1, Math.min(full, kLargestPreviewSide, Math.round(shown * ratio)));
  return { width: side(box.width, state.picture.width), height: side(box.height, state.picture.height) };
}

async function fetchPreview(which) {
  const stream = previews[which];
  const number = ++stream.asked;
  const input = inputAt;
  const size = previewSize();
  stream.size = size;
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
    const pictureBytes = Number(response.headers.get('X-Picture-Bytes'));
    const body = await response.blob();
    if (body.size !== pictureBytes + (withScopes ? kScopesBytes : 0)) throw new Error('the picture came incomplete');
    // The next picture is asked for while this one is decoded and drawn; they are shown in turn, and one that
    // a newer has overtaken on its way is not drawn at all.
    stream.arrived = number;
    const picture = { number, input, width, height, pictureBytes, withScopes, body, renderMs: response.headers.get('X-Render-Ms') };
    busy(1);
    stream.showing = (stream.showing || Promise.resolve())
      .then(() => showPreview(which, picture))
      .catch((error) => complain('preview: ' + error.message))
      .finally(() => setTimeout(() => busy(-1), 0));
  } catch (error) {
    complain('preview: ' + error.message);
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

async function showPreview(which, picture) {
  const stream = previews[which];
  if (picture.number < stream.arrived) return;
  const { width, height, pictureBytes, body } = picture;
  // Decoded off the page's thread, its bytes as sent: an untagged PNG is drawn without a colour conversion.
  const bitmap = await createImageBitmap(body.slice(0, pictureBytes, 'image/png'),
                                         { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  if (picture.withScopes) drawScopes(new Uint8Array(await body.slice(pictureBytes).arrayBuffer()));
  const canvas = stream.canvas;
  if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, width, height);
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  delete canvas.dataset.refused;
  canvas.dataset.revision = String(picture.number);
  if (which === 'graded') {
    let figure = picture.renderMs !== null ? 'render ' + picture.renderMs + ' ms' : '';
    if (picture.input !== null) {
      figure += ' · input to picture ' + Math.round(performance.now() - picture.input) + ' ms';
      if (inputAt === picture.input) inputAt = null;
    }
    document.getElementById('renderTime').textContent = figure;
  }
}

const previewQueues = { graded: newestWins(() => fetchPreview('graded')), before: newestWins(() => fetchPreview('before')) };
function requestPreview(which) { previewQueues[which](); }

function showPictures() {
  const placed = pictureBox();
  for (const canvas of [after, beforePicture])
    Object.assign(canvas.style, { left: placed.left + 'px', top: placed.top + 'px', width: placed.width + 'px', height: placed.height + 'px' });
  view.classList.toggle('zoomed', state.zoom !== null);
  const before = state.showBefore || state.split;
  beforePicture.hidden = !before;
  splitLine.hidden = !state.split;
  const labels = [document.getElementById('beforeLabel'), document.getElementById('afterLabel')];
  for (const label of labels) label.hidden = !state.split;
  view.classList.toggle('split', state.split);
  view.classList.toggle('across', state.wipe === 'horizontal');
  if (state.split) {
    // The picture before the grade left of (or above) the line, the graded one right of (or below) it; the
    // line and the halves' names stay inside the picture.
    const box = shownBox();
    const [beforeLabel, afterLabel] = labels;
    if (state.wipe === 'horizontal') {
      const y = placed.top + placed.height * state.splitAt;
      beforePicture.style.clipPath = 'inset(0 0 ' + (placed.top + placed.height - y) + 'px 0)';
      Object.assign(splitLine.style, { left: box.left + 'px', top: y + 'px', width: box.width + 'px', height: '1px' });
      Object.assign(beforeLabel.style, { left: box.left + 6 + 'px', top: box.top + 6 + 'px' });
      Object.assign(afterLabel.style, { left: box.left + 6 + 'px', top: box.top + box.height - afterLabel.offsetHeight - 6 + 'px' });
    } else {
      const x = placed.left + placed.width * state.splitAt;
      beforePicture.style.clipPath = 'inset(0 ' + (placed.left + placed.width - x) + 'px 0 0)';
      Object.assign(splitLine.style, { left: x + 'px', top: box.top + 'px', width: '1px', height: box.height + 'px' });
      Object.assign(beforeLabel.style, { left: box.left + 6 + 'px', top: box.top + 6 + 'px' });
      Object.assign(afterLabel.style, { left: box.left + box.width - afterLabel.offsetWidth - 6 + 'px', top: box.top + 6 + 'px' });
    }
  } else {
    beforePicture.style.clipPath = '';
  }
  document.getElementById('before').setAttribute('aria-pressed', String(state.showBefore));
  placeFaces();
}

// The scale that fits the whole picture in the view, in CSS pixels per picture pixel.
function fitScale() {
  return Math.min(view.clientWidth / state.picture.width, view.clientHeight / state.picture.height);
}

// Where the picture lies in the view, in CSS pixels: fitted and centred, or zoomed and moved by the pan.
function pictureBox() {
  const w = view.clientWidth, h = view.clientHeight;
  const scale = state.zoom === null ? fitScale() : state.zoom / (window.devicePixelRatio || 1);
  const width = state.picture.width * scale, height = state.picture.height * scale;
  return { left: (w - width) / 2 + state.pan.x, top: (h - height) / 2 + state.pan.y, width, height };
}

// The part of the picture inside the view, where the split's line and labels stay.
function shownBox() {
  const box = pictureBox();
  const left = Math.max(0, box.left), top = Math.max(0, box.top);
  const right = Math.min(view.clientWidth, box.left + box.width), bottom = Math.min(view.clientHeight, box.top + box.height);
  return { left, top, width: right - left, height: bottom - top };
}

// A pan moves the picture freely, but a strip of it always stays in the view.
const kKeptInView = 40;  // CSS pixels
function clampPan() {
  const box = pictureBox();
  const reach = (size, room) => Math.max(0, (size + room) / 2 - Math.min(kKeptInView, size, room));
  const x = reach(box.width, view.clientWidth), y = reach(box.height, view.clientHeight);
  state.pan = { x: Math.max(-x, Math.min(x, state.pan.x)), y: Math.max(-y, Math.min(y, state.pan.y)) };
}

// Zoom to `zoom` picture pixels per screen pixel (null: fit), keeping the picture's point under (atX, atY) of the
// view where it is.
let zoomPreviewTimer = 0;
function zoomTo(zoom, atX, atY) {
  const old = pictureBox();
  const u = (atX - old.left) / old.width, v = (atY - old.top) / old.height;
  state.zoom = zoom;
  state.pan = { x: 0, y: 0 };
  if (zoom !== null) {
    const centred = pictureBox();
    state.pan = { x: atX - u * centred.width - centred.left, y: atY - v * centred.height - centred.top };
    clampPan();
  }
  document.getElementById('zoomLevel').textContent = zoom === null ? 'fit' : Math.round(zoom * 100) + '%';
  document.getElementById('fit').setAttribute('aria-pressed', String(zoom === null));
  showPictures();
  // The new size's picture is asked for once the wheel rests.
  clearTimeout(zoomPreviewTimer);
  zoomPreviewTimer = setTimeout(refreshPicturesOfNewSize, 80);
}

function panBy(dx, dy) {
  state.pan = { x: state.pan.x + dx, y: state.pan.y + dy };
  clampPan();
  showPictures();
}

// A new size of the view asks for new pictures only if they would differ in size from those asked for.
function refreshPicturesOfNewSize() {
  const size = previewSize(), asked = previews.graded.size;
  if (!asked || asked.width !== size.width || asked.height !== size.height) refreshPictures();
}

function refreshPictures() {
  requestPreview('graded');
  if (state.showBefore || state.split) requestPreview('before');
}

// The pixel under the cursor before and after the grade, read from the two previews as shown.
function readoutAt(event) {
  const box = pictureBox();
  const rect = view.getBoundingClientRect();
  const u = (event.clientX - rect.left - box.left) / box.width, v = (event.clientY - rect.top - box.top) / box.height;
  const readout = document.getElementById('readout');
  if (u < 0 || v < 0 || u >= 1 || v >= 1) { readout.textContent = ''; return; }
  // The picture before the grade is kept drawn, even when not shown, for the readout.
  if (!beforePicture.dataset.revision) requestPreview('before');
  const rgb = (canvas) => {
    if (!canvas.dataset.revision) return '-';
    const data = canvas.getContext('2d').getImageData(Math.floor(u * canvas.width), Math.floor(v * canvas.height), 1, 1).data;
    return data[0] + ' ' + data[1] + ' ' + data[2];
  };
  readout.textContent = 'x ' + Math.floor(u * state.picture.width) + ' y ' + Math.floor(v * state.picture.height) +
    ' · before ' + rgb(beforePicture) + ' · after ' + rgb(after);
}
