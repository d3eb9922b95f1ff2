// The page as the effect's companion: stills the effect captures, its comparison view beside a still, its
// snapshot set of the frame, and the faces its face finder sees. The pictures are the effect's own; the page
// only asks for them and shows them.
'use strict';

const companion = {
  comparing: null,  // {number, mode}: the still the effect draws beside the frame
  faces: [],        // boxes in fractions of the picture, from the top-left corner
  chosenFace: -1,
};

const kSetColorKey = 'Key Set Color';
const frameParams = () => (state.frame !== null ? { frame: state.frame } : {});

function showStills(answer) {
  companion.comparing = answer.comparing;
  const gallery = document.getElementById('stills');
  for (const figure of gallery.querySelectorAll('figure')) figure.remove();
  document.getElementById('noStills').hidden = answer.stills.length > 0;
  for (const still of answer.stills) {
    const figure = document.createElement('figure');
    figure.dataset.still = String(still.number);
    figure.classList.toggle('compared', answer.comparing !== null && answer.comparing.number === still.number);
    const image = document.createElement('img');
    // A new name for every version of the file, so a still with a reused number is not shown from memory.
    image.src = 'api/still.png?' + new URLSearchParams({ number: still.number, shown: Date.now() });
    image.alt = still.name;
    image.title = 'Compare ' + still.name + ' with the frame';
    image.addEventListener('click', () => compareWith(still.number));
    const caption = document.createElement('figcaption');
    const name = document.createElement('span');
    name.textContent = still.number + ' · ' + still.name;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '×';
    remove.title = 'Delete ' + still.name;
    remove.setAttribute('aria-label', 'Delete ' + still.name);
    remove.dataset.action = 'delete';
    remove.addEventListener('click', () => call('api/stills/delete', { number: still.number })
      .then((next) => {
        if (state.wipeStill && state.wipeStill.number === still.number) wipeAgainst(null);
        showStills(next);
        requestPreview('graded');
      })
      .catch((error) => complain('delete: ' + error.message)));
    caption.append(name);
    if (still.graded) {
      // The grade the still was grabbed with, on the frame in place of its own (one step to undo).
      const apply = document.createElement('button');
      apply.type = 'button';
      apply.textContent = 'Apply';
      apply.title = 'Apply the grade ' + still.name + ' was grabbed with to the frame';
      apply.dataset.action = 'apply';
      apply.addEventListener('click', () => {
        noteInput();
        call('api/stills/apply', { number: still.number }).then(applyValues).catch((error) => complain('apply: ' + error.message));
      });
      caption.append(apply);
    }
    // The split's wipe against this still in place of the picture before the grade.
    const wipe = document.createElement('button');
    wipe.type = 'button';
    wipe.textContent = 'Wipe';
    wipe.title = 'Wipe between ' + still.name + ' and the frame (the split\'s line)';
    wipe.dataset.action = 'wipe';
    wipe.setAttribute('aria-pressed', String(state.wipeStill !== null && state.wipeStill.number === still.number));
    wipe.addEventListener('click', () => wipeAgainst(state.wipeStill && state.wipeStill.number === still.number ? null : still));
    caption.append(wipe, remove);
    figure.append(image, caption);
    gallery.append(figure);
  }
  document.getElementById('compareOff').disabled = answer.comparing === null;
  if (answer.comparing !== null) document.getElementById('compareMode').value = String(answer.comparing.mode);
}

// The split shows this still (null: the picture before the grade again) left of or above its line, named.
function wipeAgainst(still) {
  state.wipeStill = still ? { number: still.number, name: still.name } : null;
  document.getElementById('beforeLabel').textContent = still ? still.name : 'Before';
  for (const button of document.querySelectorAll('#stills button[data-action="wipe"]'))
    button.setAttribute('aria-pressed', String(still !== null && button.closest('figure').dataset.still === String(still.number)));
  if (still && !state.split) document.getElementById('split').click();
  else { showPictures(); requestPreview('before'); }
}

// The still as the wipe shows it: fitted to the whole picture at the size shown.
async function fetchWipeStill() {
  const still = state.wipeStill;
  const plan = previewPlan();
  const whole = { x: 0, y: 0, width: state.picture.width, height: state.picture.height };
  const scale = Math.min(1, plan.width / plan.region.width);
  const width = Math.max(1, Math.min(8192, Math.round(whole.width * scale)));
  const height = Math.max(1, Math.min(8192, Math.round(whole.height * scale)));
  busy(1);
  try {
    const response = await fetch('api/still.png?' + new URLSearchParams({ number: still.number, width, height }), { cache: 'no-store' });
    if (!response.ok) throw new Error('there is no still ' + still.number);
    const bitmap = await createImageBitmap(await response.blob(), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    if (state.wipeStill !== still) return;
    beforePicture.width = bitmap.width;
    beforePicture.height = bitmap.height;
    beforePicture.getContext('2d').drawImage(bitmap, 0, 0);
    bitmap.close();
    previews.before.region = whole;
    beforePicture.dataset.revision = String(++previews.before.asked);
    beforePicture.dataset.still = String(still.number);
    showPictures();
  } catch (error) {
    complain('wipe: ' + error.message);
  } finally {
    setTimeout(() => busy(-1), 0);
  }
}

// The still before or after the one compared (the first or last when none is), compared with the frame.
function compareStep(step) {
  const numbers = [...document.querySelectorAll('#stills figure')].map((figure) => Number(figure.dataset.still));
  if (numbers.length === 0) return;
  const at = companion.comparing === null ? -1 : numbers.indexOf(companion.comparing.number);
  const next = at < 0 ? (step > 0 ? 0 : numbers.length - 1) : Math.max(0, Math.min(numbers.length - 1, at + step));
  compareWith(numbers[next]);
}

function loadStills() {
  return call('api/stills', null, 'GET').then(showStills).catch((error) => complain('stills: ' + error.message));
}

// The effect draws the still beside the frame in every graded picture from now on.
function compareWith(number) {
  return call('api/compare', { number, mode: document.getElementById('compareMode').value })
    .then(() => loadStills())
    .then(() => requestPreview('graded'))
    .catch((error) => complain('compare: ' + error.message));
}

function compareOff() {
  return call('api/compare', { off: 1 })
    .then(() => loadStills())
    .then(() => requestPreview('graded'))
    .catch((error) => complain('compare: ' + error.message));
}

function showSnapshots(answer) {
  const set = document.getElementById('snapshotSet');
  set.replaceChildren();
  const names = { base: 'incoming', key: 'key', out: 'output', look: 'look' };
  for (const part of answer.parts) {
    const figure = document.createElement('figure');
    figure.dataset.part = part;
    const image = document.createElement('img');
    image.src = 'api/snapshot.png?' + new URLSearchParams({ number: answer.number, part });
    image.alt = 'snapshot ' + answer.number + ': ' + names[part];
    const caption = document.createElement('figcaption');
    caption.textContent = names[part];
    figure.append(image, caption);
    set.append(figure);
  }
  set.dataset.number = String(answer.number);
  set.hidden = false;
}

// --- Faces ----------------------------------------------------------------------------------------------

function clearFaces() {
  companion.faces = [];
  companion.chosenFace = -1;
  placeFaces();
}

// The boxes over the picture, wherever the zoom and the pan put it.
function placeFaces() {
  for (const box of view.querySelectorAll('.faceBox')) box.remove();
  const placed = pictureBox();
  companion.faces.forEach((face, index) => {
    const box = document.createElement('div');
    box.className = 'faceBox' + (index === companion.chosenFace ? ' chosen' : '');
    box.dataset.face = String(index);
    box.title = 'Face ' + (index + 1) + ': click to choose it for Key from face';
    Object.assign(box.style, { left: placed.left + face.x * placed.width + 'px', top: placed.top + face.y * placed.height + 'px',
                               width: face.width * placed.width + 'px', height: face.height * placed.height + 'px' });
    box.addEventListener('mousedown', (event) => {
      event.stopPropagation();
      companion.chosenFace = index;
      placeFaces();
    });
    view.append(box);
  });
  document.getElementById('keyFromFace').disabled = companion.chosenFace < 0;
}

// The face's box in the full picture's pixels, within the picture.
function faceInPixels(face) {
  const { width, height } = state.picture;
  const x = Math.max(0, Math.min(width - 1, Math.floor(face.x * width)));
  const y = Math.max(0, Math.min(height - 1, Math.floor(face.y * height)));
  const right = Math.max(x + 1, Math.min(width, Math.round((face.x + face.width) * width)));
  const bottom = Math.max(y + 1, Math.min(height, Math.round((face.y + face.height) * height)));
  return { x, y, width: right - x, height: bottom - y };
}

function wireCompanion() {
  const luts = document.getElementById('lookPreview');
  for (const lut of state.luts || []) {
    const option = document.createElement('option');
    option.value = String(lut.number);
    option.textContent = lut.number + ': ' + lut.file;
    luts.append(option);
  }
  document.getElementById('grabStill').addEventListener('click', () => {
    const name = document.getElementById('stillName');
    inProgress('grabbing a still', call('api/stills/grab', { ...frameParams(), name: name.value }))
      .then((answer) => { name.value = ''; showStills(answer); say('still grabbed'); })
      .catch((error) => complain('grab still: ' + error.message));
  });
  document.getElementById('compareMode').addEventListener('change', () => {
    if (companion.comparing !== null) compareWith(companion.comparing.number);
  });
  document.getElementById('compareOff').addEventListener('click', compareOff);
  document.getElementById('takeSnapshots').addEventListener('click', () => {
    const params = frameParams();
    if (luts.value !== '') params.look = luts.value;
    inProgress('taking snapshots', call('api/snapshots', params)).then(showSnapshots).catch((error) => complain('snapshots: ' + error.message));
  });
  document.getElementById('findFaces').addEventListener('click', () => {
    inProgress('looking for faces', call('api/faces', frameParams())).then((answer) => {
      companion.faces = answer.faces;
      companion.chosenFace = answer.faces.length === 1 ? 0 : -1;
      placeFaces();
      say(answer.faces.length === 1 ? '1 face' : answer.faces.length + ' faces');
    }).catch((error) => complain('find faces: ' + error.message));
  });
  document.getElementById('keyFromFace').addEventListener('click', () => {
    const face = companion.faces[companion.chosenFace];
    if (!face) return;
    const params = { key: kSetColorKey, ...faceInPixels(face), ...frameParams(),
                     afterPrimaries: document.getElementById('pickAfterPrimaries').checked ? 1 : 0 };
    call('api/pick', params).then(applyValues).catch((error) => complain('key from face: ' + error.message));
  });
  // Another frame has its own faces.
  document.getElementById('frame').addEventListener('input', clearFaces);
}
