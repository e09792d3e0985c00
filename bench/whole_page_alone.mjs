// Chromium alone with a large document's whole page, the figure beside the program's windowed page
// (big_document_load.mjs --reach): the same README-like document, its page saved whole by the
// program (MD_HTML_OUTPUT) and served over loopback, shown in an app window of the browser the
// program runs with its switches, nothing attached. Samples the largest renderer's resident memory
// every half second and prints its peak, when the peak came and what it holds at the end.
//   QUELTO_BINARY=build/src/quelto node bench/whole_page_alone.mjs [seconds=120]  (BENCH_BIG_MB: 50)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startXScreen } from '../tests/e2e/x_screen.mjs';
import { readmeLikeDocument } from '../tests/e2e/markdown_samples.mjs';
import { browserProgram } from './browser_trace.mjs';
import { aloneArguments, pageServer, savedPage } from './chromium_alone.mjs';
import { largestRenderer, loadAverage, sleep } from './desktop_bench.mjs';

const BIG_BYTES = Number(process.env.BENCH_BIG_MB || 50) * 1024 * 1024;
const SECONDS = Number(process.argv[2] || 120);
process.env.QUELTO_BINARY ||= path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'build', 'src', 'quelto');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-whole-page-'));
const screen = await startXScreen();
let browser = null;
let server = null;
try {
  const file = path.join(work, 'big.md');
  fs.writeFileSync(file, readmeLikeDocument(BIG_BYTES, { title: 'Big document', end: '\n## The very end\n\nThe last word.\n' }));
  const saved = await savedPage(file, screen.display, work);
  server = await pageServer({ '/big.html': saved.page });
  const url = `http://127.0.0.1:${server.address().port}/big.html`;
  const loadBefore = loadAverage();
  const profile = fs.mkdtempSync(path.join(work, 'chromium-'));
  browser = spawn(browserProgram(), aloneArguments(saved.switches, profile, url, { window: { x: 0, y: 0, width: 1200, height: 780 } }),
    { env: { ...process.env, DISPLAY: screen.display }, stdio: 'ignore' });
  const started = Date.now();
  let peak = 0;
  let peakAt = 0;
  let last = 0;
  while (Date.now() - started < SECONDS * 1000) {
    await sleep(500);
    last = largestRenderer(browser.pid);
    if (last > peak) [peak, peakAt] = [last, Date.now() - started];
  }
  console.log(`Chromium alone with the whole page of a ${BIG_BYTES >> 20} MB document (${(saved.page.length / 1e6).toFixed(1)} MB of HTML),`);
  console.log(`load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
  console.log(`  the largest renderer: peak ${peak} MB at ${(peakAt / 1000).toFixed(1)} s, ${last} MB after ${SECONDS} s`);
} finally {
  browser?.kill('SIGKILL');
  server?.close();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
