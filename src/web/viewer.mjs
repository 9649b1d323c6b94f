// The browser viewer of a LAN share: view-only, one frame request in flight at a time, each
// reply decoded by the project's frame decoder in WebAssembly and drawn into the canvas.
// The token comes from the link's fragment (never sent in a URL) and travels in the
// "X-Orvix" header of each POST to /frame.
import { FrameDecoder } from './orvix_decoder.mjs';
import {
  Backoff, ViewerError, bytesText, errorText, kFrameTimeoutMs, kMaxReplyBytes, kTexts,
  kindText, linkStatus, paceDelay, pictureRect, shortReplyError, statusError, titleText,
  tokenFromFragment,
} from './viewer_logic.mjs';

const $ = (id) => document.getElementById(id);
const view = $('view');
const canvas = $('picture');
const context = canvas.getContext('2d', { alpha: false });

const state = {
  token: tokenFromFragment(location.hash),
  compiled: null,    // the decoder's compiled module
  decoder: null,
  base: null,        // seq of the frame on screen, null asks for a full frame
  metadata: null,    // of the frame on screen
  bytes: 0,
  latencyMs: 0,
  link: 'connecting',
  lastError: null,
  paused: false,
  zoom: 0,
  timer: 0,
  polling: false,
  backoff: new Backoff(),
};

// One frame request: the reply's bytes, or a ViewerError.
async function requestFrame(base) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), kFrameTimeoutMs);
  try {
    let response;
    try {
      response = await fetch('/frame', {
        method: 'POST',
        headers: { 'X-Orvix': state.token, 'Content-Type': 'application/json; charset=utf-8' },
        body: JSON.stringify({ op: 'live', base }),
        cache: 'no-store',
        credentials: 'omit',
        redirect: 'error',
        referrerPolicy: 'no-referrer',
        signal: abort.signal,
      });
    } catch (error) {
      throw abort.signal.aborted ? new ViewerError('timeout') : new ViewerError('socket');
    }
    if (response.status !== 200) {
      response.body?.cancel();
      throw statusError(response.status);
    }
    const chunks = [];
    let length = 0;
    const reader = response.body.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        length += value.length;
        if (length > kMaxReplyBytes) {
          reader.cancel();
          throw new ViewerError('format', 'input_too_large');
        }
        chunks.push(value);
      }
    } catch (error) {
      if (error instanceof ViewerError) throw error;
      throw abort.signal.aborted ? new ViewerError('timeout') : new ViewerError('socket');
    }
    if (chunks.length === 1) return chunks[0];
    const reply = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      reply.set(chunk, at);
      at += chunk.length;
    }
    return reply;
  } finally {
    clearTimeout(timer);
  }
}

function schedule(delayMs) {
  clearTimeout(state.timer);
  state.timer = setTimeout(poll, delayMs);
}

async function poll() {
  if (state.polling || state.paused) return;
  state.polling = true;
  const started = performance.now();
  try {
    if (state.token === null) throw new ViewerError('state', 'invalid_endpoint');
    if (state.decoder === null || state.decoder.broken) {
      state.decoder = await FrameDecoder.create(state.compiled);
      state.base = null;
    }
    const reply = await requestFrame(state.base);
    const refusal = shortReplyError(reply);
    if (refusal) throw refusal;
    if (state.base === null) state.decoder.reset();
    const result = state.decoder.decode(reply);
    if (!result.accepted) throw new ViewerError('format', result.code);
    if (state.paused) return;
    draw(result);
    state.base = result.metadata.seq;
    state.metadata = result.metadata;
    state.bytes = reply.length;
    state.latencyMs = Math.round(performance.now() - started);
    state.link = 'live';
    state.lastError = null;
    state.backoff.succeeded();
    render();
    schedule(paceDelay(performance.now() - started));
  } catch (error) {
    // The session starts over: the next request asks for a full frame.
    state.base = null;
    state.decoder?.reset();
    if (state.paused) return;
    state.link = 'reconnecting';
    state.lastError = errorText(error);
    render();
    if (state.token !== null) schedule(state.backoff.failed());
  } finally {
    state.polling = false;
  }
}

function draw(result) {
  const { width, height, kind } = result.metadata;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    layout();
  } else if (kind === 'same' && state.metadata) {
    return;  // nothing changed on the picture
  }
  context.putImageData(new ImageData(result.pixels, width, height), 0, 0);
}

// Places the canvas for the zoom level; the view scrolls when the picture is larger.
function layout() {
  if (!state.metadata && canvas.width <= 1) return;
  const r = window.devicePixelRatio || 1;
  const place = pictureRect(canvas.width, canvas.height, view.clientWidth, view.clientHeight, r,
                            state.zoom);
  canvas.style.width = `${place.width}px`;
  canvas.style.height = `${place.height}px`;
  canvas.style.left = `${Math.max(0, place.left)}px`;
  canvas.style.top = `${Math.max(0, place.top)}px`;
  canvas.classList.toggle('pixelated', !place.smooth);
}

function render() {
  const hasImage = state.metadata !== null;
  const status = linkStatus(state.paused ? 'paused' : state.link, hasImage, state.lastError);
  $('status-text').textContent = status.footer;
  $('status').classList.toggle('amber', status.amber);
  const overlay = $('overlay');
  overlay.hidden = status.overlay === null;
  $('overlay-text').textContent = status.overlay ?? '';
  overlay.classList.toggle('over-picture', hasImage);
  canvas.hidden = !hasImage;
  $('title').textContent = titleText(state.metadata);
  document.title = `Velmora · ${titleText(state.metadata)}`;
  const m = state.metadata;
  $('size').textContent = m ? `${m.width} × ${m.height}` : '';
  $('kind').textContent = m ? kindText(m.kind) : '';
  $('bytes').textContent = m ? bytesText(state.bytes) : '';
  $('latency').textContent = m ? `${state.latencyMs} ms` : '';
  $('seq').textContent = m ? `#${m.seq}` : '';
  for (const button of document.querySelectorAll('[data-zoom]')) {
    button.classList.toggle('selected', Number(button.dataset.zoom) === state.zoom);
  }
  const pause = $('pause');
  pause.textContent = state.paused ? '▶' : '❚❚';
  pause.title = state.paused ? '继续接收' : '暂停接收';
}

function setZoom(level) {
  state.zoom = level;
  layout();
  render();
}

function togglePause() {
  state.paused = !state.paused;
  clearTimeout(state.timer);
  if (!state.paused) {
    state.link = 'connecting';
    schedule(0);
  }
  render();
}

async function start() {
  $('view-only').textContent = kTexts.viewOnly;
  for (const button of document.querySelectorAll('[data-zoom]')) {
    button.addEventListener('click', () => setZoom(Number(button.dataset.zoom)));
  }
  $('pause').addEventListener('click', togglePause);
  window.addEventListener('keydown', (event) => {
    const level = { F1: 0, F2: 1, F3: 2 }[event.key];
    if (level === undefined) return;
    event.preventDefault();
    setZoom(level);
  });
  window.addEventListener('resize', layout);
  // Dragging pans a picture larger than the view.
  let drag = null;
  view.addEventListener('pointerdown', (event) => {
    drag = { x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop };
    view.setPointerCapture(event.pointerId);
  });
  view.addEventListener('pointermove', (event) => {
    if (!drag) return;
    view.scrollLeft = drag.left - (event.clientX - drag.x);
    view.scrollTop = drag.top - (event.clientY - drag.y);
  });
  view.addEventListener('pointerup', () => { drag = null; });
  render();
  try {
    state.compiled = await WebAssembly.compileStreaming(fetch('orvix_web.wasm'));
  } catch {
    state.link = 'reconnecting';
    state.lastError = kTexts.other;
    render();
    return;
  }
  schedule(0);
}

start();
