// The picture: previews of the graded picture and of the picture before the grade, and where they lie.
'use strict';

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

function showPictures() {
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
    const box = pictureBox();
    const [beforeLabel, afterLabel] = labels;
    if (state.wipe === 'horizontal') {
      const y = box.top + box.height * state.splitAt;
      beforePicture.style.clipPath = 'inset(0 0 ' + (view.clientHeight - y) + 'px 0)';
      Object.assign(splitLine.style, { left: box.left + 'px', top: y + 'px', width: box.width + 'px', height: '1px' });
      Object.assign(beforeLabel.style, { left: box.left + 6 + 'px', top: box.top + 6 + 'px' });
      Object.assign(afterLabel.style, { left: box.left + 6 + 'px', top: box.top + box.height - afterLabel.offsetHeight - 6 + 'px' });
    } else {
      const x = box.left + box.width * state.splitAt;
      beforePicture.style.clipPath = 'inset(0 ' + (view.clientWidth - x) + 'px 0 0)';
      Object.assign(splitLine.style, { left: x + 'px', top: box.top + 'px', width: '1px', height: box.height + 'px' });
      Object.assign(beforeLabel.style, { left: box.left + 6 + 'px', top: box.top + 6 + 'px' });
      Object.assign(afterLabel.style, { left: box.left + box.width - afterLabel.offsetWidth - 6 + 'px', top: box.top + 6 + 'px' });
    }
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
