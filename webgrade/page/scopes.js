// The scopes the tool sends with a graded picture, drawn.
'use strict';

// As the tool packs them: five 256x256 plots (luma waveform, red, green and blue parade, vectorscope), then
// four 256-bin histograms (red, green, blue, luma).
const kScope = 256;
const kScopesBytes = 5 * kScope * kScope + 4 * kScope;
const kSkinToneDegrees = 123;  // the skin tone line, counter-clockwise from +Cb
const kVectorReach = 0.45;     // as the tool plots it: a colour difference of 0.5 this far from the centre, in plots
const kLumaR = 0.2126, kLumaB = 0.0722;  // Rec. 709
const kLegal = [16, 235];      // video levels, 8-bit codes
const kTargets = [['R', [1, 0, 0]], ['Yl', [1, 1, 0]], ['G', [0, 1, 0]], ['Cy', [0, 1, 1]], ['B', [0, 0, 1]], ['Mg', [1, 0, 1]]];

// Levels of a waveform or parade at (left, 0), kScope wide: 0 to 100 % every quarter, and the legal range.
function levelLines(context, left) {
  context.save();
  context.font = '9px sans-serif';
  context.lineWidth = 1;
  for (const percent of [0, 25, 50, 75, 100]) {
    const y = Math.round((1 - percent / 100) * (kScope - 1)) + 0.5;
    context.strokeStyle = 'rgba(255, 255, 255, 0.22)';
    context.beginPath(); context.moveTo(left, y); context.lineTo(left + kScope, y); context.stroke();
    context.fillStyle = 'rgba(255, 255, 255, 0.6)';
    context.fillText(percent + '%', left + 2, Math.min(kScope - 2, Math.max(9, y - 2)));
  }
  context.setLineDash([3, 3]);
  for (const code of kLegal) {
    const y = Math.round((1 - code / 255) * (kScope - 1)) + 0.5;
    context.strokeStyle = 'rgba(255, 120, 80, 0.5)';
    context.beginPath(); context.moveTo(left, y); context.lineTo(left + kScope, y); context.stroke();
    context.fillStyle = 'rgba(255, 150, 110, 0.8)';
    context.fillText(String(code), left + kScope - 20, y - 2);
  }
  context.restore();
}

// The vectorscope's zoom, 1, 2 or 4; a click on the vectorscope takes the next.
const kVectorZooms = [1, 2, 4];
let vectorZoom = kVectorZooms.includes(Number(localStorage.getItem('tolvar.vectorZoom'))) ? Number(localStorage.getItem('tolvar.vectorZoom')) : 1;
function nextVectorZoom() {
  vectorZoom = kVectorZooms[(kVectorZooms.indexOf(vectorZoom) + 1) % kVectorZooms.length];
  localStorage.setItem('tolvar.vectorZoom', String(vectorZoom));
  document.getElementById('scopeVectorscope').dataset.zoom = String(vectorZoom);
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

// One plot of intensities into a canvas at (left, 0), in the colour [r, g, b].
function plotInto(context, bytes, plot, left, colour) {
  const image = context.createImageData(kScope, kScope);
  const cells = bytes.subarray(plot * kScope * kScope, (plot + 1) * kScope * kScope);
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

function drawScopes(bytes, clipped = [], pixels = 0) {
  const waveform = document.getElementById('scopeWaveform');
  if (!waveform.hidden) {
    const context = waveform.getContext('2d');
    plotInto(context, bytes, 0, 0, [230, 230, 230]);
    levelLines(context, 0);
  }
  const parade = document.getElementById('scopeParade');
  if (!parade.hidden) {
    const context = parade.getContext('2d');
    [[255, 70, 70], [70, 255, 70], [90, 140, 255]].forEach((colour, k) => {
      plotInto(context, bytes, 1 + k, k * kScope, colour);
      levelLines(context, k * kScope);
    });
  }
  const vectorscope = document.getElementById('scopeVectorscope');
  if (!vectorscope.hidden) {
    const context = vectorscope.getContext('2d');
    plotInto(context, bytes, 4, 0, [120, 255, 140]);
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
  }
  const histogram = document.getElementById('scopeHistogram');
  if (!histogram.hidden) {
    // Luma filled, the channels as lines over it, so that none hides another.
    const context = histogram.getContext('2d');
    const h = histogram.height;
    const bins = bytes.subarray(5 * kScope * kScope);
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
    histogram.dataset.clipped = clipped.join(',');
  }
}
