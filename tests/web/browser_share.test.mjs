// The browser link end to end: web_share_host shares a private Xvfb through the real host
// library, and Debian's chromium, headless on that display, opens the share's browser link
// with the listener's key pinned (--ignore-certificate-errors-spki-list; no other
// certificate is let through). Driven over the DevTools protocol on a pipe. The canvas must
// equal the X screen after a change on it; a wrong token shows the unauthorized text and
// no picture; after host_stop the page says the share cannot be reached; a browser that
// pins another key does not load the page at all.
// Run: node browser_share.test.mjs WEB_SHARE_HOST LIBORVIX_WINDOWS VIEWER_LOGIC_MJS
// Exits 77 (skipped) when chromium is not installed.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { strict as assert } from 'node:assert';
import { after, before, test } from 'node:test';

const [hostTool, library, logicPath] = process.argv.slice(2);
const { kTexts } = await import(logicPath);
const { Browser, ShareHost, chromiumPath } =
  await import(join(dirname(fileURLToPath(import.meta.url)), 'browser_driver.mjs'));
if (chromiumPath === null) {
  console.log('SKIPPED: chromium is not installed (scripts/setup.sh installs it)');
  process.exit(77);
}

// What the page shows: footer, overlay, whether the canvas is shown, and its size.
const kShown = `(() => ({
  footer: document.getElementById('status-text')?.textContent ?? '',
  overlay: document.getElementById('overlay')?.hidden ? null
                                                      : document.getElementById('overlay-text')?.textContent,
  canvasShown: !(document.getElementById('picture')?.hidden ?? true),
  width: document.getElementById('picture')?.width ?? 0,
}))()`;

// The canvas's pixels as RGB in base64.
const kCanvasRgb = `(() => {
  const c = document.getElementById('picture');
  const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4) {
    rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2];
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  }
  return btoa(text);
})()`;

async function waitFor(what, check, limitMs = 30000) {
  const until = Date.now() + limitMs;
  let last;
  while (Date.now() < until) {
    last = await check();
    if (last.ok) return last;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`${what}: not within ${limitMs} ms (last: ${JSON.stringify(last.seen)?.slice(0, 300)})`);
}

let host;
let hello;
let browser;

before(async () => {
  host = new ShareHost(hostTool, library, '320x240');
  hello = await host.hello();
  browser = Browser.start({ display: hello.display, spki: hello.spki });
});

after(async () => {
  await browser?.close();
  await host?.close();
});

test('the canvas shows the X screen, follows a change on it, and says when the share ends', async () => {
  const page = await browser.open(hello.link);
  assert.equal(page.errorText, undefined);
  await waitFor('the first picture', async () => {
    const seen = await page.evaluate(kShown);
    return { ok: seen?.footer === kTexts.footerLive && seen.canvasShown && seen.width === 320, seen };
  });
  assert.equal(await host.ask('fill 40 30 120 70 ff8000'), 'ok');
  assert.equal(await host.ask('fill 200 150 30 20 123456'), 'ok');
  const screen = await host.ask('screen');
  await waitFor('the change in the canvas', async () => {
    const canvas = await page.evaluate(kCanvasRgb);
    return { ok: canvas === screen, seen: canvas === undefined ? 'no canvas' : 'different pixels' };
  });

  assert.equal(await host.ask('stop'), 'ok');
  await waitFor('the ended share', async () => {
    const seen = await page.evaluate(kShown);
    return {
      ok: seen?.footer === kTexts.footerReconnecting && seen.overlay === kTexts.cannotConnect,
      seen,
    };
  });
  await page.close();
});

test('a wrong token shows the unauthorized text and no picture', async () => {
  // A fresh share (the one before was stopped): its pin and token are new.
  await browser.close();
  await host.close();
  host = new ShareHost(hostTool, library, '320x240');
  hello = await host.hello();
  browser = Browser.start({ display: hello.display, spki: hello.spki });
  const token = hello.link.slice(hello.link.indexOf('#web=') + 5);
  const wrong = (token[0] === '0' ? '1' : '0') + token.slice(1);
  const page = await browser.open(hello.link.replace(token, wrong));
  const seen = await waitFor('the refusal', async () => {
    const shown = await page.evaluate(kShown);
    return { ok: shown?.overlay === kTexts.unauthorized, seen: shown };
  });
  assert.equal(seen.seen.canvasShown, false);
  await page.close();
});

test('a browser that pins another key does not load the page', async () => {
  const stranger = Browser.start({
    display: hello.display, spki: Buffer.alloc(32, 7).toString('base64'),
  });
  try {
    const page = await stranger.open(hello.link);
    assert.match(page.errorText ?? '', /ERR_CERT/);
    assert.equal(await page.evaluate(`document.getElementById('picture') === null`), true);
  } finally {
    await stranger.close();
  }
});
