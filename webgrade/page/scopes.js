// The scopes the tool sends with a graded picture, drawn.
'use strict';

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
