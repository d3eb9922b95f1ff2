// The bar and the page's start.
'use strict';

function action(path, done) {
  return () => call(path).then(done).catch((error) => complain(error.message));
}

const kAddColorKey = 'Key Add Color', kRemoveColorKey = 'Key Remove Color';
const kWheelStep = 1.25;  // one notch of the wheel zooms by this much
const kMostZoom = 32;     // picture pixels this many screen pixels wide at most
const kDockHeight = 200, kShortestDock = 80, kShortestView = 120;  // CSS pixels

// A drag moves the zoomed picture with the mouse.
function panWith(event) {
  event.preventDefault();
  let last = { x: event.clientX, y: event.clientY };
  view.classList.add('panning');
  const move = (moved) => {
    panBy(moved.clientX - last.x, moved.clientY - last.y);
    last = { x: moved.clientX, y: moved.clientY };
  };
  const stop = () => {
    view.classList.remove('panning');
    window.removeEventListener('mousemove', move);
    window.removeEventListener('mouseup', stop);
  };
  window.addEventListener('mousemove', move);
  window.addEventListener('mouseup', stop);
}

// A colourist's keys, outside text fields: the view's zoom, Before, the split, the key's matte, stills.
const keyHabits = {
  '+': () => zoomBy(kWheelStep), '=': () => zoomBy(kWheelStep), '-': () => zoomBy(1 / kWheelStep),
  f: () => zoomTo(null, 0, 0), 1: () => zoomTo(1, view.clientWidth / 2, view.clientHeight / 2),
  b: () => document.getElementById('before').click(),
  w: () => document.getElementById('split').click(),
  m: () => toggleControl('Key Show Mask'),
  g: () => document.getElementById('grabStill').click(),
  '[': () => compareStep(-1), ']': () => compareStep(1),
};

// Zoom by this factor about the view's centre, from the fit at least.
function zoomBy(factor) {
  const ratio = window.devicePixelRatio || 1;
  const now = state.zoom === null ? fitScale() * ratio : state.zoom;
  const next = Math.min(kMostZoom, now * factor);
  zoomTo(next / ratio <= fitScale() * 1.0001 ? null : next, view.clientWidth / 2, view.clientHeight / 2);
}

function toggleControl(key) {
  const box = document.querySelector(`input[type="checkbox"][data-key="${key}"]`);
  if (box) box.click();
}

function wire() {
  // A scope shown asks for a picture with its scopes; the choice is remembered with the page's other habits.
  const dock = document.getElementById('scopes'), splitter = document.getElementById('scopeSplitter');
  const showDock = () => { dock.hidden = splitter.hidden = !scopesShown(); };
  for (const toggle of document.querySelectorAll('#scopeToggles input')) {
    const name = toggle.dataset.scope;
    toggle.checked = localStorage.getItem('tolvar.scope.' + name) === '1';
    document.getElementById('scope' + name).hidden = !toggle.checked;
    toggle.addEventListener('change', () => {
      document.getElementById('scope' + name).hidden = !toggle.checked;
      if (!toggle.checked) document.getElementById('scope' + name + 'Still').hidden = true;
      localStorage.setItem('tolvar.scope.' + name, toggle.checked ? '1' : '0');
      showDock();
      // The scopes shown share the dock's room: the waveforms' columns follow.
      if (scopesShown()) requestPreview('graded');
    });
  }
  for (const vectorscope of document.querySelectorAll('#scopes canvas[data-scope="Vectorscope"]')) {
    vectorscope.dataset.zoom = String(vectorZoom);
    vectorscope.addEventListener('click', nextVectorZoom);
  }
  const measured = document.getElementById('scopesOf');
  measured.value = localStorage.getItem('tolvar.scopesOf') === 'frame' ? 'frame' : 'view';
  measured.addEventListener('change', () => {
    localStorage.setItem('tolvar.scopesOf', measured.value);
    requestPreview('graded');
  });
  showDock();
  // The dock's height follows the line above it, within the viewer, and is remembered.
  const dockHeight = (height) => {
    const most = Math.max(kShortestDock, document.getElementById('viewer').clientHeight - kShortestView);
    const kept = Math.max(kShortestDock, Math.min(most, height));
    dock.style.setProperty('--scopes-height', kept + 'px');
    return kept;
  };
  dockHeight(Number(localStorage.getItem('tolvar.scopesHeight')) || kDockHeight);
  splitter.addEventListener('mousedown', (event) => {
    event.preventDefault();
    const startY = event.clientY, startHeight = dock.offsetHeight;
    const move = (moved) => localStorage.setItem('tolvar.scopesHeight', String(dockHeight(startHeight + startY - moved.clientY)));
    const stop = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', stop);
      requestPreview('graded');  // scopes of the new height, their columns as wide as it makes them
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', stop);
  });
  // A pick takes the colour the key sees unless the user last chose otherwise: the key follows the primaries.
  const afterPrimaries = document.getElementById('pickAfterPrimaries');
  afterPrimaries.checked = localStorage.getItem('tolvar.pickAfterPrimaries') !== '0';
  afterPrimaries.addEventListener('change', () => localStorage.setItem('tolvar.pickAfterPrimaries', afterPrimaries.checked ? '1' : '0'));
  document.getElementById('before').addEventListener('click', () => {
    state.showBefore = !state.showBefore;
    showPictures();
    if (state.showBefore) requestPreview('before');
  });
  document.getElementById('split').addEventListener('change', (event) => {
    state.split = event.target.checked;
    if (!state.split && state.wipeStill) wipeAgainst(null);
    showPictures();
    if (state.split) requestPreview('before');
  });
  document.getElementById('wipe').addEventListener('change', (event) => {
    state.wipe = event.target.value;
    showPictures();
  });
  view.addEventListener('mousemove', readoutAt);
  view.addEventListener('mouseleave', () => { document.getElementById('readout').textContent = ''; readoutPoint = null; });
  const moveSplit = (event) => {
    const box = pictureBox();
    const rect = view.getBoundingClientRect();
    const along = state.wipe === 'horizontal' ? (event.clientY - rect.top - box.top) / box.height
                                               : (event.clientX - rect.left - box.left) / box.width;
    state.splitAt = Math.max(0, Math.min(1, along));
    showPictures();
  };
  view.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    if (state.picking) {
      event.preventDefault();
      pickAt(event);
      return;
    }
    // Shift-click adds the colour there to the key, Alt-click removes it, as the key's Add and Remove picks do.
    const keyPick = event.shiftKey ? kAddColorKey : event.altKey ? kRemoveColorKey : null;
    const swatch = keyPick && state.controls.find((control) => control && control.key === keyPick);
    if (swatch) {
      event.preventDefault();
      pickAt(event, swatch);
      return;
    }
    if (!state.split) {
      if (state.zoom !== null) panWith(event);
      return;
    }
    moveSplit(event);
    const stop = () => { window.removeEventListener('mousemove', moveSplit); window.removeEventListener('mouseup', stop); };
    window.addEventListener('mousemove', moveSplit);
    window.addEventListener('mouseup', stop);
  });
  // The middle button moves a zoomed picture even while the split's line takes the left one.
  view.addEventListener('auxclick', (event) => event.preventDefault());
  view.addEventListener('mousedown', (event) => {
    if (event.button === 1 && state.zoom !== null) panWith(event);
  });
  const viewPoint = (event) => {
    const rect = view.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  view.addEventListener('wheel', (event) => {
    event.preventDefault();
    const ratio = window.devicePixelRatio || 1;
    const now = state.zoom === null ? fitScale() * ratio : state.zoom;
    const at = viewPoint(event);
    const next = Math.min(kMostZoom, now * Math.pow(kWheelStep, -Math.sign(event.deltaY)));
    // The wheel zooms out no further than the fit, and there the picture fits again.
    zoomTo(next / ratio <= fitScale() * 1.0001 ? null : next, at.x, at.y);
  }, { passive: false });
  document.getElementById('fit').addEventListener('click', () => zoomTo(null, 0, 0));
  document.getElementById('actualSize').addEventListener('click', () => zoomTo(1, view.clientWidth / 2, view.clientHeight / 2));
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
    inProgress('exporting', action('api/export', (answer) => {
      say('exported ' + answer.picture + (answer.note ? ' (' + answer.note + ')' : ''));
      return loadValues();
    })());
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
    // Keys typed into a text field are the field's own: its letters, and its own Ctrl+Z.
    const target = event.target;
    const typing = target.isContentEditable || target.tagName === 'TEXTAREA' ||
      (target.tagName === 'INPUT' && !['range', 'checkbox', 'radio', 'button', 'color'].includes(target.type));
    if (typing) return;
    const command = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (command && (key === 'z' || key === 'y')) {
      event.preventDefault();
      action(key === 'y' || event.shiftKey ? 'api/redo' : 'api/undo', applyValues)();
      return;
    }
    if (command || event.altKey) return;
    const habit = keyHabits[event.key];
    if (habit) {
      event.preventDefault();
      habit();
    }
  });
  // The view changes size with the window and with the bar, whose lines wrap as its texts change: the picture
  // is placed again at once, and a picture of the new size asked for once the size rests.
  let resizeTimer = 0;
  new ResizeObserver(() => {
    if (!state.picture) return;
    clampPan();
    showPictures();
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(refreshPicturesOfNewSize, 100);
  }).observe(view);
}

async function start() {
  try {
    const info = await call('api/controls', null, 'GET');
    buildPanel(info);
    wire();
    wireCompanion();
    await loadValues();
    showPictures();
    refreshPictures();
    loadStills();
    // Another page on the same grade may change it; what it changed shows here within a moment.
    setInterval(() => { if (!document.hidden) loadValues().catch(() => say('the tool is not answering')); }, kOtherPagesPoll);
  } catch (error) {
    say('cannot load the page: ' + error.message);
  }
}

start();
