// Drives the browser link's two sides for the end-to-end test and the browser benchmark:
// web_share_host (the sharing side, a line per command) and Debian's chromium, headless,
// over the DevTools protocol on a pipe, with the listener's key pinned.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { createInterface } from 'node:readline';

export function onPath(name) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    try {
      accessSync(join(folder, name), constants.X_OK);
      return join(folder, name);
    } catch { /* not here */ }
  }
  return null;
}

export const chromiumPath = onPath('chromium');

// The sharing side: one JSON line, then a line per command.
export class ShareHost {
  constructor(hostTool, library, size) {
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

