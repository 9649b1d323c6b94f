// The browser viewer's rules, apart from the page: the token from the link's fragment, the
// poll pacing and back-off of the desktop viewer, the short error replies, the texts the
// viewer screen shows, and the picture's place at each zoom level. Pure functions and one
// small class, so Node can test them without a browser.

// The viewer screen's own texts.
export const kTexts = {
  connecting: '正在连接远程窗口…',
  retrying: '连接中断，正在重试…',
  paused: '已暂停接收',
  footerConnecting: '连接中',
  footerLive: '实时',
  footerReconnecting: '重连中',
  footerPaused: '已暂停',
  viewOnly: '只读',
  desktop: '整个桌面',
  remoteWindow: '远程窗口',
  // connection errors, as the desktop viewer words them
  invalidEndpoint: '连接地址无效，请复制完整的共享链接。',
  unauthorized: '共享授权已失效或被拒绝，请获取新的链接。',
  busy: '共享端的查看名额已满，请稍后重试。',
  unavailable: '远端窗口暂时不可用，正在重试。',
  captureFailed: '远端窗口无法采集，请检查窗口状态和录屏权限。',
  windowChanged: '共享窗口已变化，请让共享方重新选择窗口。',
  timeout: '连接超时，请检查网络和远端共享状态。',
  cannotConnect: '无法连接共享端，请检查地址、网络和共享状态。',
  format: '画面数据异常，正在请求完整画面。',
  other: '无法读取远端画面，请检查共享状态。',
};

export const kFrameTimeoutMs = 8000;   // one frame request, connection included
export const kPaceMs = 40;             // between frames: view-only, so control is never on
export const kMaxReplyBytes = 41943040;
export const kMaxShortReplyBytes = 1024;

// The token of a browser link "https://host:port/#web=TOKEN": letters, digits, '-' and '_'
// only (it travels in a request header), at most 256 of them; null when there is none.
export function tokenFromFragment(hash) {
  const match = /^#web=([A-Za-z0-9_-]{1,256})$/.exec(hash ?? '');
  return match ? match[1] : null;
}

// Waits after failures: 250, 500, 1000, 2000, 4000, 4000, … ms; a good frame starts over.
export class Backoff {
  constructor() { this.nextMs = 250; }
  failed() {
    const wait = this.nextMs;
    this.nextMs = Math.min(this.nextMs * 2, 4000);
    return wait;
  }
  succeeded() { this.nextMs = 250; }
}

// The wait before the next request after a good frame whose cycle took elapsedMs.
export function paceDelay(elapsedMs) {
  return Math.max(0, kPaceMs - elapsedMs);
}

// A failure of one request: kind is "state" (with a code), "timeout", "http", "socket" or
// "format".
export class ViewerError extends Error {
  constructor(kind, code = '') {
    super(code || kind);
    this.kind = kind;
    this.code = code;
  }
}

const kErrorCodes = new Map([
  ['unauthorized', 'unauthorized'], ['forbidden', 'unauthorized'],
  ['invalid_token', 'unauthorized'], ['auth_failed', 'unauthorized'],
  ['busy', 'busy'], ['unavailable', 'unavailable'], ['capture_failed', 'capture_failed'],
  ['window_changed', 'window_changed'], ['window_unavailable', 'window_changed'],
]);

// A reply of at most 1024 bytes is read as JSON first: an object whose "ok" is false is a
// refusal, returned as its error; anything else JSON goes on to the decoder (null). Text
// that is not UTF-8 or not JSON is a format error.
export function shortReplyError(bytes) {
  if (bytes.length > kMaxShortReplyBytes) return null;
  let value;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return new ViewerError('format', 'invalid_reply');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value) || value.ok !== false) {
    return null;
  }
  const code = typeof value.error === 'string' ? kErrorCodes.get(value.error) : undefined;
  return new ViewerError('state', code ?? 'remote_error');
}

// The status of a response that is not a frame: 401 and 403 are an unauthorized token.
export function statusError(status) {
  if (status === 401 || status === 403) return new ViewerError('state', 'unauthorized');
  return new ViewerError('http', `http_${status}`);
}

// The text the screen shows for a failure.
export function errorText(error) {
  switch (error?.kind) {
    case 'state':
      switch (error.code) {
        case 'invalid_endpoint': return kTexts.invalidEndpoint;
        case 'unauthorized': return kTexts.unauthorized;
        case 'busy': return kTexts.busy;
        case 'unavailable': return kTexts.unavailable;
        case 'capture_failed': return kTexts.captureFailed;
        case 'window_changed': return kTexts.windowChanged;
        default: return kTexts.other;
      }
    case 'timeout': return kTexts.timeout;
    case 'http':
    case 'socket': return kTexts.cannotConnect;
    case 'format': return kTexts.format;
    default: return kTexts.other;
  }
}

// What the screen shows for a link state ("connecting", "live", "reconnecting", "paused"):
// the footer's text and whether it is amber, and the overlay's text (null: no overlay).
export function linkStatus(link, hasImage, lastError) {
  switch (link) {
    case 'connecting':
      return { footer: kTexts.footerConnecting, amber: true, overlay: hasImage ? null : kTexts.connecting };
    case 'live':
      return { footer: kTexts.footerLive, amber: false, overlay: null };
    case 'reconnecting':
      return { footer: kTexts.footerReconnecting, amber: true, overlay: lastError || kTexts.retrying };
    case 'paused':
      return { footer: kTexts.footerPaused, amber: true, overlay: hasImage ? null : kTexts.paused };
    default:
      return { footer: '', amber: true, overlay: null };
  }
}

// The picture's rectangle in CSS pixels inside a view of W × H CSS pixels at device pixel
// ratio r: zoom 0 fits it, 1 shows one picture pixel per device pixel, 2 shows 2 × 2. The
// top-left corner lies on a whole device pixel. Also says whether to sample smoothly.
export function pictureRect(imageWidth, imageHeight, W, H, r, zoom) {
  const s = zoom !== 0 ? zoom : Math.min((W * r) / imageWidth, (H * r) / imageHeight);
  const left = Math.round((W * r - imageWidth * s) / 2) / r;
  const top = Math.round((H * r - imageHeight * s) / 2) / r;
  const drawnWidth = imageWidth * s;
  return {
    left,
    top,
    width: drawnWidth / r,
    height: (imageHeight * s) / r,
    smooth: zoom === 0 && Math.abs(drawnWidth - imageWidth) >= 0.001,
  };
}

// The footer's frame kind and size texts.
export function kindText(kind) {
  switch (kind) {
    case 'same': return '画面静止';
    case 'patch': return '局部更新';
    case 'full': return '完整画面';
    case 'h264':
    case 'hevc': return '视频预览';
    default: return '';
  }
}

export function bytesText(n) {
  return n <= 1023 ? `${n} B` : `${(n / 1024).toFixed(1)} KiB`;
}

// The view's title: the whole desktop, the window's title, or the fallback.
export function titleText(metadata) {
  if (!metadata) return kTexts.remoteWindow;
  if (metadata.desktop) return kTexts.desktop;
  const title = metadata.window?.title;
  return typeof title === 'string' && title !== '' ? title : kTexts.remoteWindow;
}
