// Engine downloads and first drawing, against the loopback mirror of the engines' real npm files
// (tests/e2e/engine_mirror.mjs) and the page test server:
// - POST /_mermaid/download of the 2.7 MB mermaid bundle, the cache removed before each run;
// - a page with one diagram and the engine cached, from navigation start to the diagram's SVG in
//   the document (the page's own clock, performance.now()).
// Prints the median and the spread of each, with the machine's load.
//   QUELTO_E2E_SERVER=build/tests/e2e/quelto_e2e_server node bench/engine_download.mjs [downloads=10] [pages=10]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openTabPage, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { startEngineMirror } from '../tests/e2e/engine_mirror.mjs';

const downloads = Number(process.argv[2] || 10);
const pages = Number(process.argv[3] || 10);

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const range = (list) => `${Math.min(...list).toFixed(0)}-${Math.max(...list).toFixed(0)} ms`;

const mirror = await startEngineMirror();
for (const name of ['QUELTO_MIRROR_A_URL', 'QUELTO_MIRROR_B_URL', 'QUELTO_MIRROR_C_URL', 'QUELTO_SITE_URL']) {
  process.env[name] = mirror.origin;
}
const work = tempDir('quelto-bench-engines-');
const documentPath = path.join(work, 'diagram.md');
fs.writeFileSync(documentPath, '# Diagram\n\n```mermaid\ngraph LR\n  A --> B --> C\n```\n');
const server = await startServer(documentPath);
const cached = path.join(server.home, 'local', 'quelto', 'mermaid.min.js');
const headers = { 'x-quelto-token': server.token, 'x-quelto-tab': String(server.tab) };
console.log(`load average before: ${os.loadavg().map((value) => value.toFixed(1)).join(' ')}`);

const downloadTimes = [];
for (let i = 0; i < downloads; i++) {
  fs.rmSync(cached, { force: true });
  const start = performance.now();
  const reply = await fetch(`${server.origin}/_mermaid/download`, { method: 'POST', headers });
  const body = await reply.json();
  downloadTimes.push(performance.now() - start);
  if (!body.ok) throw new Error(`download failed: ${body.error}`);
}
const size = fs.statSync(cached).size;
console.log(`mermaid download (${(size / 1e6).toFixed(2)} MB, loopback mirror): median ${median(downloadTimes).toFixed(0)} ms, ` +
  `${range(downloadTimes)} over ${downloads} runs, ${(size / 1e6 / (median(downloadTimes) / 1000)).toFixed(0)} MB/s`);

const browser = await launchBrowser();
// The page's clock when the first diagram's SVG enters the document.
await browser.context.addInitScript(() => {
  const observer = new MutationObserver(() => {
    if (document.querySelector('.__md_mermaid svg')) {
      window.__benchDrawnAt = performance.now();
      observer.disconnect();
    }
  });
  observer.observe(document, { childList: true, subtree: true });
});
const drawTimes = [];
for (let i = 0; i < pages; i++) {
  const { page } = await openTabPage(browser.context, server);
  await page.waitForSelector('.__md_mermaid svg', { timeout: 60000 });
  drawTimes.push(await page.evaluate(() => window.__benchDrawnAt));
  await page.close();
}
console.log(`page load to diagram drawn (cached engine): median ${median(drawTimes).toFixed(0)} ms, ${range(drawTimes)} over ${pages} pages`);
console.log(`load average after: ${os.loadavg().map((value) => value.toFixed(1)).join(' ')}`);
await browser.close();
await server.stop();
await mirror.close();
fs.rmSync(work, { recursive: true, force: true });
