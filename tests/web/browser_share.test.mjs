// The browser link end to end: web_share_host shares a private Xvfb through the real host
// library, and Debian's chromium, headless on that display, opens the share's browser link
// with the listener's key pinned (--ignore-certificate-errors-spki-list; no other
// certificate is let through). Driven over the DevTools protocol on a pipe. The canvas must
// equal the X screen after a change on it; a wrong token shows the unauthorized text and
// no picture; after host_stop the page says the share cannot be reached; a browser that
// pins another key does not load the page at all.
// Run: node browser_share.test.mjs WEB_SHARE_HOST LIBORVIX_WINDOWS VIEWER_LOGIC_MJS
// Exits 77 (skipped) when chromium is not installed.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { createInterface } from 'node:readline';
import { strict as assert } from 'node:assert';
import { after, before, test } from 'node:test';

const [hostTool, library, logicPath] = process.argv.slice(2);
const { kTexts } = await import(logicPath);

function onPath(name) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    try {
      accessSync(join(folder, name), constants.X_OK);
      return join(folder, name);
    } catch { /* not here */ }
  }
  return null;
}

const chromiumPath = onPath('chromium');
if (chromiumPath === null) {
  console.log('SKIPPED: chromium is not installed (scripts/setup.sh installs it)');
  process.exit(77);
}

// The sharing side: one JSON line, then a line per command.
class ShareHost {
  constructor(size) {
    this.child = spawn(hostTool, [library, size], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
  }
  async next() {
    const { value, done } = await this.lines.next();
    if (done) throw new Error('web_share_host ended');
    return value;
  }
  async hello() { return JSON.parse(await this.next()); }
  async ask(command) {
    this.child.stdin.write(`${command}\n`);
    return this.next();
  }
  async close() {
    if (this.child.exitCode !== null) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.stdin.end('quit\n');
    await ended;
  }
}

// Chromium with the DevTools protocol on file descriptors 3 (commands) and 4 (replies).
export class Browser {
  static start({ display, spki, extra = [] }) {
    const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
    const flags = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, `--ignore-certificate-errors-spki-list=${spki}`,
      '--remote-debugging-pipe', '--window-size=1280,800', ...extra, 'about:blank',
    ];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const child = spawn(chromiumPath, flags, {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'],
      env: { ...process.env, DISPLAY: display },
    });
    return new Browser(child, profile);
  }
  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.id = 0;
    this.waiting = new Map();
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0;) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        const waiter = this.waiting.get(message.id);
        if (waiter === undefined) continue;
        this.waiting.delete(message.id);
        if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
        else waiter.resolve(message.result);
      }
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = ++this.id;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  // A new tab on `url`, returning its evaluator.
  async open(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const { errorText } = await this.send('Page.navigate', { url }, sessionId);
    return {
      errorText,
      screenshot: async () =>
        Buffer.from((await this.send('Page.captureScreenshot', {}, sessionId)).data, 'base64'),
      evaluate: async (expression) => {
        const { result, exceptionDetails } = await this.send(
          'Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId);
        if (exceptionDetails) return undefined;  // the page is not there yet
        return result.value;
      },
      close: () => this.send('Target.closeTarget', { targetId }),
    };
  }
  async close() {
    if (this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      const killer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
      await ended;
      clearTimeout(killer);
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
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
  host = new ShareHost('320x240');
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
  host = new ShareHost('320x240');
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
