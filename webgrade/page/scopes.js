// The scopes the tool sends with a graded picture, drawn.
'use strict';

// As the tool packs them: four plots of `columns` x 256 (luma waveform, red, green and blue parade), the
// vectorscope's 256x256, then four 256-bin histograms (red, green, blue, luma).
const kScope = 256;
const kFewestColumns = 256, kMostColumns = 2048;
function scopesBytes(columns) { return 4 * columns * kScope + kScope * kScope + 4 * kScope; }
const kSkinToneDegrees = 123;  // the skin tone line, counter-clockwise from +Cb
const kVectorReach = 0.45;     // as the tool plots it: a colour difference of 0.5 this far from the centre, in plots
const kLumaR = 0.2126, kLumaB = 0.0722;  // Rec. 709
const kLegal = [16, 235];      // video levels, 8-bit codes
const kTargets = [['R', [1, 0, 0]], ['Yl', [1, 1, 0]], ['G', [0, 1, 0]], ['Cy', [0, 1, 1]], ['B', [0, 0, 1]], ['Mg', [1, 0, 1]]];

// Levels of a waveform or parade at (left, 0), `wide` across: 0 to 100 % every quarter, and the legal range.
function levelLines(context, left, wide) {
  context.save();
  context.font = '9px sans-serif';
  context.lineWidth = 1;
  for (const percent of [0, 25, 50, 75, 100]) {
    const y = Math.round((1 - percent / 100) * (kScope - 1)) + 0.5;
    context.strokeStyle = 'rgba(255, 255, 255, 0.22)';
    context.beginPath(); context.moveTo(left, y); context.lineTo(left + wide, y); context.stroke();
    context.fillStyle = 'rgba(255, 255, 255, 0.6)';
    context.fillText(percent + '%', left + 2, Math.min(kScope - 2, Math.max(9, y - 2)));
  }
  context.setLineDash([3, 3]);
  for (const code of kLegal) {
    const y = Math.round((1 - code / 255) * (kScope - 1)) + 0.5;
    context.strokeStyle = 'rgba(255, 120, 80, 0.5)';
    context.beginPath(); context.moveTo(left, y); context.lineTo(left + wide, y); context.stroke();
    context.fillStyle = 'rgba(255, 150, 110, 0.8)';
    context.fillText(String(code), left + wide - 20, y - 2);
  }
  context.restore();
}

// The vectorscope's zoom, 1, 2 or 4; a click on the vectorscope takes the next.
const kVectorZooms = [1, 2, 4];
let vectorZoom = kVectorZooms.includes(Number(localStorage.getItem('tolvar.vectorZoom'))) ? Number(localStorage.getItem('tolvar.vectorZoom')) : 1;
function nextVectorZoom() {
  vectorZoom = kVectorZooms[(kVectorZooms.indexOf(vectorZoom) + 1) % kVectorZooms.length];
  localStorage.setItem('tolvar.vectorZoom', String(vectorZoom));
  for (const canvas of document.querySelectorAll('#scopes canvas[data-scope="Vectorscope"]')) canvas.dataset.zoom = String(vectorZoom);
  requestPreview('graded');
}

// Where a colour (0..1) lies on the vectorscope: Cb across, Cr up.
function vectorPoint(rgb) {
  const y = kLumaR * rgb[0] + (1 - kLumaR - kLumaB) * rgb[1] + kLumaB * rgb[2];
  const cb = (rgb[2] - y) / (2 - 2 * kLumaB), cr = (rgb[0] - y) / (2 - 2 * kLumaR);
  const c = kScope / 2, reach = kScope * kVectorReach / 0.5 * vectorZoom;
  return { x: c + cb * reach, y: c - cr * reach };
}

// The 100 % and 75 % targets of the primaries and secondaries, named.
function vectorTargets(context) {
  context.save();
  context.font = '9px sans-serif';
  for (const [name, rgb] of kTargets) {
    for (const level of [1, 0.75]) {
      const at = vectorPoint(rgb.map((v) => v * level));
      context.strokeStyle = level === 1 ? 'rgba(255, 255, 255, 0.7)' : 'rgba(255, 255, 255, 0.4)';
      context.strokeRect(Math.round(at.x) - 4.5, Math.round(at.y) - 4.5, 9, 9);
      if (level === 1) {
        context.fillStyle = 'rgba(255, 255, 255, 0.75)';
        context.fillText(name, at.x + 6, at.y + 3);
      }
    }
  }
  context.restore();
}

const scopeNames = ['Waveform', 'Parade', 'Vectorscope', 'Histogram'];

function scopesShown() { return scopeNames.some((name) => !document.getElementById('scope' + name).hidden); }

// Each scope has a twin for the still of a comparison, beside it; the scopes measure the frame alone.
function scopeCanvases(name) {
  return [document.getElementById('scope' + name), document.getElementById('scope' + name + 'Still')];
}

// What the scopes measure while a part of the picture is shown: that part ('view') or the whole frame.
function scopesOf() { return document.getElementById('scopesOf').value; }

// As many waveform columns as the dock has room for, so that a wide dock shows the picture's columns apart:
// the vectorscope takes a square and the histogram twice that, the waveform one share and the parade three
// of what is left, for the frame and, in a comparison, the still.
const kScopeGap = 6, kScopePadding = 12, kScopeBorders = 2;  // CSS pixels, as the dock's style has them
function waveformRoom() {
  const dock = document.getElementById('scopes');
  const shown = (name) => !document.getElementById('scope' + name).hidden;
  const sets = companion.comparing ? 2 : 1;
  const tall = Math.max(1, dock.clientHeight - kScopePadding - kScopeBorders);
  const plots = scopeNames.filter(shown).length * sets;
  const fixed = sets * ((shown('Vectorscope') ? tall : 0) + (shown('Histogram') ? 2 * tall : 0)) +
    kScopeGap * Math.max(0, plots - 1) + kScopeBorders * plots;
  const shares = sets * ((shown('Waveform') ? 1 : 0) + (shown('Parade') ? 3 : 0));
  // A narrow dock leaves each waveform a square at least, and the scopes shrink together to fit.
  return shares === 0 ? 0 : Math.max(tall, (dock.clientWidth - kScopePadding - fixed) / shares);
}
function scopeColumns() {
  const across = Math.round(waveformRoom() * (window.devicePixelRatio || 1));
  return Math.max(kFewestColumns, Math.min(kMostColumns, across));
}

// One plot of intensities, `wide` x kScope, into a canvas at (left, 0), in the colour [r, g, b].
function plotInto(context, cells, left, wide, colour) {
  const image = context.createImageData(wide, kScope);
  const data = image.data;
  const [r, g, b] = colour.map((c) => c / 255);
  for (let i = 0, to = 0; i < cells.length; i++, to += 4) {
    const v = cells[i];
    data[to] = r * v;
    data[to + 1] = g * v;
    data[to + 2] = b * v;
    data[to + 3] = 255;
  }
  context.putImageData(image, left, 0);
}

// What the grade clips, each channel's share of the pixels at 0 and at 255, over the histogram's corner.
function clippingNote(context, clipped, pixels) {
  if (clipped.length !== 6 || !(pixels > 0)) return;
  const share = (n) => (n * 100 / pixels).toFixed(n * 1000 < pixels ? 2 : 1);
  const lines = ['0: R ' + share(clipped[0]) + ' G ' + share(clipped[1]) + ' B ' + share(clipped[2]) + ' %',
                 '255: R ' + share(clipped[3]) + ' G ' + share(clipped[4]) + ' B ' + share(clipped[5]) + ' %'];
  context.save();
  context.font = '9px sans-serif';
  context.fillStyle = 'rgba(0, 0, 0, 0.7)';
  context.fillRect(0, 0, 118, 24);
  context.fillStyle = 'rgba(255, 255, 255, 0.85)';
  lines.forEach((line, k) => context.fillText(line, 3, 10 + 11 * k));
  context.restore();
}

// Whose scope a plot is, in its top right corner, while the frame's and a still's stand side by side.
function scopeOwner(context, wide, owner) {
  if (!owner) return;
  context.save();
  context.font = '10px sans-serif';
  context.textAlign = 'right';
  context.fillStyle = 'rgba(0, 0, 0, 0.6)';
  context.fillRect(wide - context.measureText(owner).width - 8, 0, context.measureText(owner).width + 8, 14);
  context.fillStyle = 'rgba(255, 255, 255, 0.9)';
  context.fillText(owner, wide - 4, 10);
  context.restore();
}

// One set of scopes (`set.bytes`, measured with `set.columns` columns) into the canvases at `which` (0: the
// frame's, 1: the still's), named `owner` in a comparison.
function drawScopeSet(set, which, owner) {
  const { bytes, columns, clipped, pixels } = set;
  const plot = (k) => bytes.subarray(k * columns * kScope, (k + 1) * columns * kScope);
  // A waveform stands across the room it has (its columns the screen's pixels there, or squeezed into a narrow
  // room), its levels stretched to the dock's height.
  const room = waveformRoom();
  const sized = (canvas, width, shares) => {
    if (canvas.width !== width || canvas.height !== kScope) { canvas.width = width; canvas.height = kScope; }
    canvas.style.width = room * shares + 'px';
    return canvas.getContext('2d');
  };
  const waveform = scopeCanvases('Waveform')[which];
  if (!waveform.hidden) {
    const context = sized(waveform, columns, 1);
    plotInto(context, plot(0), 0, columns, [230, 230, 230]);
    levelLines(context, 0, columns);
    scopeOwner(context, columns, owner);
  }
  const parade = scopeCanvases('Parade')[which];
  if (!parade.hidden) {
    const context = sized(parade, 3 * columns, 3);
    [[255, 70, 70], [70, 255, 70], [90, 140, 255]].forEach((colour, k) => {
      plotInto(context, plot(1 + k), k * columns, columns, colour);
      levelLines(context, k * columns, columns);
    });
    scopeOwner(context, 3 * columns, owner);
  }
  const vectorscope = scopeCanvases('Vectorscope')[which];
  if (!vectorscope.hidden) {
    const context = vectorscope.getContext('2d');
    plotInto(context, bytes.subarray(4 * columns * kScope, 4 * columns * kScope + kScope * kScope), 0, kScope, [120, 255, 140]);
    const c = kScope / 2;
    context.strokeStyle = 'rgba(255, 255, 255, 0.35)';
    context.beginPath();
    context.arc(c, c, kScope * kVectorReach * vectorZoom, 0, 2 * Math.PI);
    context.moveTo(c - 6, c); context.lineTo(c + 6, c);
    context.moveTo(c, c - 6); context.lineTo(c, c + 6);
    context.stroke();
    const angle = kSkinToneDegrees * Math.PI / 180;
    context.strokeStyle = 'rgba(255, 200, 150, 0.8)';
    context.beginPath();
    context.moveTo(c, c);
    context.lineTo(c + Math.cos(angle) * kScope, c - Math.sin(angle) * kScope);
    context.stroke();
    vectorTargets(context);
    if (vectorZoom > 1) {
      context.fillStyle = 'rgba(255, 255, 255, 0.8)';
      context.font = '10px sans-serif';
      context.fillText(vectorZoom + 'x', 4, kScope - 6);
    }
    scopeOwner(context, kScope, owner);
  }
  const histogram = scopeCanvases('Histogram')[which];
  if (!histogram.hidden) {
    // Luma filled, the channels as lines over it, so that none hides another.
    const context = histogram.getContext('2d');
    const h = histogram.height;
    const bins = bytes.subarray(4 * columns * kScope + kScope * kScope);
    const heightOf = (k, x) => bins[k * kScope + x] * (h - 1) / 255;
    context.fillStyle = '#000';
    context.fillRect(0, 0, histogram.width, h);
    context.fillStyle = 'rgb(90, 90, 90)';
    for (let x = 0; x < kScope; x++) context.fillRect(x, h - heightOf(3, x), 1, heightOf(3, x));
    ['rgb(235, 70, 70)', 'rgb(70, 220, 70)', 'rgb(90, 130, 255)'].forEach((colour, k) => {
      context.strokeStyle = colour;
      context.beginPath();
      for (let x = 0; x < kScope; x++) context.lineTo(x + 0.5, h - 0.5 - heightOf(k, x));
      context.stroke();
    });
    clippingNote(context, clipped, pixels);
    scopeOwner(context, kScope, owner);
    histogram.dataset.clipped = clipped.join(',');
  }
}

// The frame's scopes, and in a comparison the still's beside them (`still`, or null).
function drawScopes(frame, still) {
  for (const name of scopeNames) {
    const [own, twin] = scopeCanvases(name);
    twin.hidden = own.hidden || !still;
  }
  drawScopeSet(frame, 0, still ? 'frame' : '');
  if (still) drawScopeSet(still, 1, 'still ' + still.number);
}
