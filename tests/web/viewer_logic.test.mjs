// The browser viewer's rules without a browser: the token from the fragment, the pacing and
// back-off, the short error replies and statuses, the texts, and the picture's place.
// Run: node viewer_logic.test.mjs VIEWER_LOGIC_MODULE
import { strict as assert } from 'node:assert';
import { test } from 'node:test';

const logic = await import(process.argv[2]);
const { kTexts } = logic;

test('the token comes from the fragment alone, and only a plain one', () => {
  const hex = 'a'.repeat(64);
  const table = [
    [`#web=${hex}`, hex],
    ['#web=Ab-_9', 'Ab-_9'],
    ['', null],
    ['#web=', null],
    ['#token=abc', null],
    [`#web=${hex}&x=1`, null],
    ['#web=a b', null],
    ['#web=a%0D%0AX-Evil:1', null],
    [`#web=${'a'.repeat(257)}`, null],
    [undefined, null],
  ];
  for (const [hash, token] of table) assert.equal(logic.tokenFromFragment(hash), token, hash);
});

test('pacing and back-off follow the desktop viewer', () => {
  const backoff = new logic.Backoff();
  assert.deepEqual([1, 2, 3, 4, 5, 6].map(() => backoff.failed()), [250, 500, 1000, 2000, 4000, 4000]);
  backoff.succeeded();
  assert.equal(backoff.failed(), 250);
  assert.deepEqual([0, 12, 40, 95].map(logic.paceDelay), [40, 28, 0, 0]);
});

test('short replies and statuses become the viewer screen\'s texts', () => {
  const bytes = (text) => new TextEncoder().encode(text);
  const table = [
    [logic.shortReplyError(bytes('{"ok":false,"error":"invalid_token"}')), kTexts.unauthorized],
    [logic.shortReplyError(bytes('{"ok":false,"error":"busy"}')), kTexts.busy],
    [logic.shortReplyError(bytes('{"ok":false,"error":"window_unavailable"}')), kTexts.windowChanged],
    [logic.shortReplyError(bytes('{"ok":false}')), kTexts.other],
    [logic.shortReplyError(bytes('')), kTexts.format],
    [logic.shortReplyError(new Uint8Array([0x7b, 0xff, 0x7d])), kTexts.format],
    [logic.statusError(401), kTexts.unauthorized],
    [logic.statusError(403), kTexts.unauthorized],
    [logic.statusError(404), kTexts.cannotConnect],
    [new logic.ViewerError('timeout'), kTexts.timeout],
    [new logic.ViewerError('socket'), kTexts.cannotConnect],
    [new logic.ViewerError('state', 'invalid_endpoint'), kTexts.invalidEndpoint],
  ];
  for (const [error, text] of table) assert.equal(logic.errorText(error), text, error?.code);
  assert.equal(logic.shortReplyError(bytes('{"ok":true}')), null);
  assert.equal(logic.shortReplyError(new Uint8Array(1025).fill(0x20)), null);  // for the decoder
  assert.equal(logic.statusError(302).code, 'http_302');
});

test('each link state shows its footer and overlay', () => {
  const table = [
    ['connecting', false, null, kTexts.footerConnecting, true, kTexts.connecting],
    ['connecting', true, null, kTexts.footerConnecting, true, null],
    ['live', true, null, kTexts.footerLive, false, null],
    ['reconnecting', true, kTexts.unauthorized, kTexts.footerReconnecting, true, kTexts.unauthorized],
    ['reconnecting', false, null, kTexts.footerReconnecting, true, kTexts.retrying],
    ['paused', true, null, kTexts.footerPaused, true, null],
    ['paused', false, null, kTexts.footerPaused, true, kTexts.paused],
  ];
  for (const [link, image, error, footer, amber, overlay] of table) {
    assert.deepEqual(logic.linkStatus(link, image, error), { footer, amber, overlay }, link);
  }
});

test('the picture is placed like the desktop viewer places it', () => {
  // fit at half size: smooth; 1:1 and 2×: whole device pixels, never smoothed
  assert.deepEqual(logic.pictureRect(1920, 1080, 960, 540, 1, 0),
                   { left: 0, top: 0, width: 960, height: 540, smooth: true });
  assert.deepEqual(logic.pictureRect(1920, 1080, 1920, 1080, 1, 0),
                   { left: 0, top: 0, width: 1920, height: 1080, smooth: false });
  assert.deepEqual(logic.pictureRect(100, 50, 400, 300, 2, 1),
                   { left: 175, top: 137.5, width: 50, height: 25, smooth: false });
  assert.deepEqual(logic.pictureRect(1000, 500, 1000, 500, 1, 2),
                   { left: -500, top: -250, width: 2000, height: 1000, smooth: false });
  const odd = logic.pictureRect(333, 111, 801, 601, 1.25, 1);
  assert.equal(Number.isInteger(odd.left * 1.25), true);
  assert.equal(Number.isInteger(odd.top * 1.25), true);
  assert.equal(logic.kindText('patch'), '局部更新');
  assert.equal(logic.bytesText(1023), '1023 B');
  assert.equal(logic.bytesText(1536), '1.5 KiB');
  assert.equal(logic.titleText({ desktop: true }), kTexts.desktop);
  assert.equal(logic.titleText({ desktop: false, window: { title: 'Editor' } }), 'Editor');
  assert.equal(logic.titleText(null), kTexts.remoteWindow);
});
