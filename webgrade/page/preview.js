// The picture: previews of the graded picture and of the picture before the grade, and where they lie.
'use strict';

// Every change asks for a new picture, one render in flight per view; the answer is a lightly compressed
// PNG in strips (exact, a fraction of the raw pixels' size) drawn into the view's canvas as it came.
const previews = {
  graded: { asked: 0, canvas: after },
  before: { asked: 0, canvas: beforePicture },
};
const kOtherPagesPoll = 2000;  // milliseconds

const kLargestPreviewSide = 4096;  // a zoomed preview larger than this is drawn magnified
const kSlowPreview = 250;          // milliseconds before a preview's wait shows in the bar
const kBorder = 1 / 8;             // of the view, rendered around a part shown so that a short pan finds it there

// The picture's part a preview shows, in its pixels, and the preview's size. The whole picture at the size
// it is shown, while that is not much more than the view holds; zoomed in further, the part in the view with a
// border around it, at full resolution at most (1:1 and beyond show the picture's own pixels).
function previewPlan() {
  const ratio = window.devicePixelRatio || 1;
  const box = pictureBox();
  const full = state.picture;
  const perPixel = box.width * ratio / full.width;  // device pixels per picture pixel
  const side = (shown, whole) => Math.max(1, Math.min(whole, kLargestPreviewSide, Math.round(shown * ratio)));
  const wholeSize = { width: side(box.width, full.width), height: side(box.height, full.height) };
  const viewPixels = view.clientWidth * view.clientHeight * ratio * ratio;
  if (state.zoom === null || wholeSize.width * wholeSize.height <= 2 * viewPixels)
    return { region: { x: 0, y: 0, width: full.width, height: full.height }, ...wholeSize };
  const toPicture = (at, start) => (at - start) / box.width * full.width;
  const borderX = view.clientWidth * kBorder, borderY = view.clientHeight * kBorder;
  const x0 = Math.max(0, Math.floor(toPicture(-borderX, box.left))), y0 = Math.max(0, Math.floor(toPicture(-borderY, box.top)));
  const x1 = Math.min(full.width, Math.ceil(toPicture(view.clientWidth + borderX, box.left)));
  const y1 = Math.min(full.height, Math.ceil(toPicture(view.clientHeight + borderY, box.top)));
  const region = { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
  const scale = Math.min(1, perPixel);
  return { region, width: Math.max(1, Math.round(region.width * scale)), height: Math.max(1, Math.round(region.height * scale)) };
}

// The view's part of the picture lies inside the part a preview shows.
function covers(region) {
  const box = pictureBox(), full = state.picture;
  const x0 = Math.max(0, -box.left / box.width * full.width), y0 = Math.max(0, -box.top / box.height * full.height);
  const x1 = Math.min(full.width, (view.clientWidth - box.left) / box.width * full.width);
  const y1 = Math.min(full.height, (view.clientHeight - box.top) / box.height * full.height);
  return region.x <= x0 + 1e-6 && region.y <= y0 + 1e-6 && region.x + region.width >= x1 - 1e-6 && region.y + region.height >= y1 - 1e-6;
}

async function fetchPreview(which) {
  const stream = previews[which];
  const number = ++stream.asked;
  const input = inputAt;
  const plan = previewPlan();
  stream.plan = plan;
  const params = { width: plan.width, height: plan.height, page: pageId, graded: which === 'graded' ? 1 : 0 };
  const whole = plan.region.width === state.picture.width && plan.region.height === state.picture.height;
  if (!whole) Object.assign(params, { x: plan.region.x, y: plan.region.y, cropWidth: plan.region.width, cropHeight: plan.region.height });
  const withScopes = which === 'graded' && scopesShown();
  if (withScopes) Object.assign(params, { scopes: 1, vectorZoom, columns: scopeColumns(), scopesOf: scopesOf() });
  if (state.frame !== null) params.frame = state.frame;
  busy(1);
  try {
    const asking = fetch('api/preview?' + new URLSearchParams(params), { cache: 'no-store' });
    // The comparison view costs the effect more than the frame alone: a slow one says what it waits for.
    const response = await (which === 'graded' && companion.comparing ? inProgress('comparison view', asking, kSlowPreview) : asking);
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
    const header = (name) => Number(response.headers.get(name));
    const clippedOf = (name) => (response.headers.get(name) || '').split(',').map(Number);
    // The frame's scopes follow the picture, and in a comparison the still's follow them.
    const scopes = withScopes ? { columns: header('X-Scope-Columns'), clipped: clippedOf('X-Clipped'), pixels: header('X-Scope-Pixels') } : null;
    const still = withScopes && response.headers.has('X-Still-Scopes')
      ? { number: header('X-Still-Scopes'), columns: header('X-Still-Columns'), clipped: clippedOf('X-Still-Clipped'), pixels: header('X-Still-Pixels') }
      : null;
    const scopeBytes = (scopes ? scopesBytes(scopes.columns) : 0) + (still ? scopesBytes(still.columns) : 0);
    if (body.size !== pictureBytes + scopeBytes) throw new Error('the picture came incomplete');
    // The next picture is asked for while this one is decoded and drawn; they are shown in turn, and one that
    // a newer has overtaken on its way is not drawn at all.
    stream.arrived = number;
    const picture = { number, input, width, height, pictureBytes, scopes, still, body, region: plan.region,
                      strips: (response.headers.get('X-Strips') || '').split(',').map((strip) => strip.split(':').map(Number)),
                      renderMs: response.headers.get('X-Render-Ms') };
    busy(1);
    // Decoded at once, beside the picture before it; drawn in turn.
    picture.bitmaps = decodeStrips(picture);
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

// Each strip decoded off the page's thread, side by side, its bytes as sent: an untagged PNG is drawn without a
// colour conversion.
function decodeStrips(picture) {
  let at = 0;
  const strips = picture.strips.map(([bytes]) => {
    const png = picture.body.slice(at, at + bytes, 'image/png');
    at += bytes;
    return png;
  });
  if (at !== picture.pictureBytes) return Promise.reject(new Error('the picture came incomplete'));
  return Promise.all(strips.map((png) => createImageBitmap(png, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' })));
}

async function showPreview(which, picture) {
  const stream = previews[which];
  if (picture.number < stream.arrived) {
    picture.bitmaps.then((bitmaps) => bitmaps.forEach((bitmap) => bitmap.close()), () => {});
    return;
  }
  const { width, height, pictureBytes, body } = picture;
  const bitmaps = await picture.bitmaps;
  if (picture.scopes) {
    const bytes = new Uint8Array(await body.slice(pictureBytes).arrayBuffer());
    const frameBytes = scopesBytes(picture.scopes.columns);
    drawScopes({ ...picture.scopes, bytes: bytes.subarray(0, frameBytes) },
               picture.still && { ...picture.still, bytes: bytes.subarray(frameBytes) });
  }
  const canvas = stream.canvas;
  if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, width, height);
  let top = 0;
  bitmaps.forEach((bitmap, k) => {
    context.drawImage(bitmap, 0, top);
    top += picture.strips[k][1];
    bitmap.close();
  });
  delete canvas.dataset.refused;
  stream.region = picture.region;
  placeCanvas(canvas, stream.region);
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

// The picture before the grade, or the still the split wipes against.
function fetchBefore() {
  if (state.wipeStill) return fetchWipeStill();
  delete beforePicture.dataset.still;
  return fetchPreview('before');
}

// Two graded previews may be out at once, so that the tool renders the next while it sends the last; a request
// overtaken before its render starts is dropped by the tool.
const previewQueues = { graded: newestWins(() => fetchPreview('graded'), 2), before: newestWins(fetchBefore) };
function requestPreview(which) { previewQueues[which](); }

// A preview's canvas over the part of the picture it shows.
function placeCanvas(canvas, region) {
  const box = pictureBox(), full = state.picture;
  const part = region || { x: 0, y: 0, width: full.width, height: full.height };
  const across = box.width / full.width, down = box.height / full.height;
  Object.assign(canvas.style, { left: box.left + part.x * across + 'px', top: box.top + part.y * down + 'px',
                                width: part.width * across + 'px', height: part.height * down + 'px' });
}

// A picture smaller than the picture itself cannot show Sharpen as the export has it: the page says so.
function markApproximate() {
  const plan = previewPlan();
  document.getElementById('approximate').hidden = !(state.sharpened && plan.width < plan.region.width);
}

function showPictures() {
  const placed = pictureBox();
  markApproximate();
  placeCanvas(after, previews.graded.region);
  placeCanvas(beforePicture, previews.before.region);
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

// The pixels already there move with the pan at once; a part beyond them is asked for once the pan rests.
let panPreviewTimer = 0;
function panBy(dx, dy) {
  state.pan = { x: state.pan.x + dx, y: state.pan.y + dy };
  clampPan();
  showPictures();
  clearTimeout(panPreviewTimer);
  panPreviewTimer = setTimeout(refreshPicturesOfNewSize, 80);
}

// A new size of the view, a zoom or a pan asks for new pictures only if they would differ in size from those
// asked for, or the part asked for no longer covers the view.
function refreshPicturesOfNewSize() {
  const plan = previewPlan(), asked = previews.graded.plan;
  const whole = (p) => p.region.width === state.picture.width && p.region.height === state.picture.height;
  const scale = (p) => p.width / p.region.width;
  const stale = !asked || (whole(plan) || whole(asked)
    ? whole(plan) !== whole(asked) || asked.width !== plan.width || asked.height !== plan.height
    : Math.abs(scale(plan) - scale(asked)) > 1e-9 || !covers(asked.region));
  if (stale) refreshPictures();
}

function refreshPictures() {
  requestPreview('graded');
  if (readoutPoint) askPixel();
  if (state.showBefore || state.split) requestPreview('before');
}

// The pixel under the cursor before and after the grade: at once from the previews as shown, then exactly, a
// pixel of the full picture as the tool reads and renders it, again whenever the grade changes.
let readoutPoint = null;  // the picture pixel the readout names, {x, y}
const askPixel = newestWins(async () => {
  const point = readoutPoint;
  if (!point) return;
  const params = { x: point.x, y: point.y };
  if (state.frame !== null) params.frame = state.frame;
  let answer;
  try { answer = await call('api/pixel', params, 'GET'); } catch (error) { return; }
  if (!readoutPoint || readoutPoint.x !== point.x || readoutPoint.y !== point.y) return;
  // 8-bit pictures read 0..255, 16-bit ones 0..65535, float ones as they hold it.
  const shown = (value) => answer.depth === 8 ? String(Math.round(value))
    : answer.depth === 16 ? String(Math.round(Math.min(1, Math.max(0, value)) * 65535)) : value.toFixed(4);
  const rgb = (values) => values.map(shown).join(' ');
  const readout = document.getElementById('readout');
  readout.textContent = 'x ' + point.x + ' y ' + point.y + ' · before ' + rgb(answer.before) + ' · after ' + rgb(answer.after);
  readout.dataset.exact = String(answer.depth);
});

function readoutAt(event) {
  const box = pictureBox();
  const rect = view.getBoundingClientRect();
  const u = (event.clientX - rect.left - box.left) / box.width, v = (event.clientY - rect.top - box.top) / box.height;
  const readout = document.getElementById('readout');
  if (u < 0 || v < 0 || u >= 1 || v >= 1) { readout.textContent = ''; readoutPoint = null; return; }
  const point = { x: Math.floor(u * state.picture.width), y: Math.floor(v * state.picture.height) };
  if (readoutPoint && readoutPoint.x === point.x && readoutPoint.y === point.y) return;
  readoutPoint = point;
  const rgb = (canvas, region) => {
    const part = region || { x: 0, y: 0, width: state.picture.width, height: state.picture.height };
    const cx = Math.floor((point.x + 0.5 - part.x) / part.width * canvas.width);
    const cy = Math.floor((point.y + 0.5 - part.y) / part.height * canvas.height);
    if (!canvas.dataset.revision || cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) return '- - -';
    const data = canvas.getContext('2d').getImageData(cx, cy, 1, 1).data;
    return data[0] + ' ' + data[1] + ' ' + data[2];
  };
  readout.textContent = 'x ' + point.x + ' y ' + point.y + ' · before ' + rgb(beforePicture, previews.before.region) +
    ' · after ' + rgb(after, previews.graded.region);
  delete readout.dataset.exact;
  askPixel();
}
