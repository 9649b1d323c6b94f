// The browser side of bench/web_browser.sh (which says what is measured). The page's own
// drawing is observed in the page: each time the footer's frame number changes, the probe
// pixel (the rectangle's centre) is read from the canvas with the time, so the DevTools
// round trips do not enter the figures.
// Run: node web_browser_bench.mjs WEB_SHARE_HOST LIBORVIX_WINDOWS
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [hostTool, library] = process.argv.slice(2);
const { Browser, ShareHost, chromiumPath } = await import(
  join(dirname(fileURLToPath(import.meta.url)), '../tests/web/browser_driver.mjs'));
if (chromiumPath === null) {
  console.log('chromium is not installed');
  process.exit(1);
}

const kRect = [600, 400, 192, 108];  // 1 % of 1920 × 1080
const kChanges = 40;
const kFpsMs = 5000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const kObserve = `(() => {
  window.benchMarks = [];
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d');
  let last = -1;
  new MutationObserver(() => {
    const p = context.getImageData(${kRect[0] + kRect[2] / 2}, ${kRect[1] + kRect[3] / 2}, 1, 1).data;
    const index = p[2] === 90 ? p[0] | (p[1] << 8) : 0;
    if (index === last) return;
    last = index;
    window.benchMarks.push([index, performance.timeOrigin + performance.now()]);
  }).observe(document.getElementById('seq'), { childList: true, characterData: true, subtree: true });
  return true;
})()`;

function quantile(sorted, q) {
  return sorted.length === 0 ? 0 : sorted[Math.floor(q * (sorted.length - 1))];
}

const host = new ShareHost(hostTool, library, '1920x1080');
const hello = await host.hello();
const browser = Browser.start({ display: hello.display, spki: hello.spki });
try {
  const page = await browser.open(hello.link);
  for (let i = 0; i < 300; ++i) {
    if ((await page.evaluate(`document.getElementById('picture')?.width`)) === 1920) break;
    await sleep(100);
  }
  await page.evaluate(kObserve);
  await sleep(500);
  const made = new Map();
  for (let i = 1; i <= kChanges; ++i) {
    made.set(1000 + i, Number(await host.ask(`mark ${kRect.join(' ')} ${1000 + i}`)));
    await sleep(150 + Math.floor(Math.random() * 100));
  }
  const before = (await page.evaluate('window.benchMarks.length'));
  const from = Date.now();
  for (let i = 5000; Date.now() - from < kFpsMs; ++i) {
    await host.ask(`mark ${kRect.join(' ')} ${i}`);
    await sleep(16);
  }
  const marks = await page.evaluate('window.benchMarks');
  const latency = marks.filter(([index]) => made.has(index))
    .map(([index, at]) => at - made.get(index)).sort((a, b) => a - b);
  const browserFigures = {
    changes: kChanges,
    seen: latency.length,
    latencyMedianMs: quantile(latency, 0.5),
    latencyP95Ms: quantile(latency, 0.95),
    picturesPerSecond: ((marks.length - before) * 1000) / kFpsMs,
  };
  await page.close();
  await sleep(500);
  const desktop = JSON.parse(await host.ask(`desktop ${kChanges} ${kFpsMs} ${kRect.join(' ')}`));
  const row = (name, f) => `| ${name} | ${f.latencyMedianMs.toFixed(1)} ms | ` +
    `${f.latencyP95Ms.toFixed(1)} ms | ${f.picturesPerSecond.toFixed(1)} | ${f.seen}/${f.changes} |`;
  console.log('| viewer | change to picture, median | p95 | new pictures per second | changes seen |');
  console.log('|---|---|---|---|---|');
  console.log(row('chromium, browser link', browserFigures));
  console.log(row('desktop viewer protocol, liborvix_web.so', desktop));
} finally {
  await browser.close();
  await host.close();
}
