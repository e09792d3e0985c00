// The version history as a writer meets it, under headless chromium against the real server, over a
// history of 200,000 versions of one document whose newest version is a 5 MB text: the panel's open
// time (the call to the first frame painted with its versions), the next page as the list scrolls, a
// page far down the history, and the whole list in one answer (the route without a limit, as the
// panel asked for it before it took pages); then "View" of the 5 MB version (the click to the first
// frame painted with the text), split into the content route's answer, its JSON parse and the view,
// beside the text put in a <pre> as the view did before. Prints medians with the machine's load.
//   QUELTO_E2E_SERVER=build/tests/e2e/quelto_e2e_server node bench/version_history.mjs [versions=200000] [runs=5]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openTabPage, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { longDocument } from './desktop_bench.mjs';

const versions = Number(process.argv[2] || 200000);
const runs = Number(process.argv[3] || 5);
const here = path.dirname(fileURLToPath(import.meta.url));

const work = tempDir('quelto-history-bench-');
const file = path.join(work, 'notes.md');
fs.writeFileSync(file, '# Notes\n\nThe current text.\n');
const bigFile = path.join(work, 'big.md');
fs.writeFileSync(bigFile, longDocument({ bytes: 5 * 1024 * 1024 }));
const db = path.join(work, 'history.db');
const made = spawnSync('python3', [path.join(here, 'history_fixture.py'), db, fs.realpathSync(file), String(versions), bigFile],
  { stdio: 'inherit' });
if (made.status !== 0) throw new Error('the history fixture failed');

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

const server = await startServer(file, { env: { QUELTO_HISTORY_DB: db } });
const browser = await launchBrowser();
try {
  const { page } = await openTabPage(browser.context, server);
  await page.waitForFunction(() => typeof window.__mdOpenVersionHistory === 'function');
  const loadBefore = os.loadavg()[0];

  // Resolves, once `selector` matches, to the time from `start` to the next frame painted.
  await page.evaluate(() => {
    window.__benchPainted = (selector, start) => new Promise((resolve) => {
      const check = () => {
        if (!document.querySelector(selector)) return false;
        watch.disconnect();
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
        return true;
      };
      const watch = new MutationObserver(check);
      watch.observe(document.body, { childList: true, subtree: true });
      check();
    });
  });

  const ROW = '#__md_versions .__md_version:not([data-version="current"])';
  const opens = [];
  const nextPages = [];
  for (let i = 0; i < runs; i++) {
    opens.push(await page.evaluate((row) => {
      const start = performance.now();
      window.__mdOpenVersionHistory();
      return window.__benchPainted(row, start);
    }, ROW));
    nextPages.push(await page.evaluate((row) => {
      const list = document.getElementById('__md_versions');
      const start = performance.now();
      const count = list.querySelectorAll('.__md_version').length;
      list.scrollTop = list.scrollHeight;
      return window.__benchPainted(`${row}:nth-of-type(${count + 1})`, start);
    }, ROW));
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_dialog_versions', { state: 'detached' });
  }
  const firstPageBytes = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((entry) => entry.name.includes('/_versions/list?limit=')).at(-1).encodedBodySize);

  // A page far down the history, and the whole history in one answer.
  const deep = await page.evaluate(async (count) => {
    const times = [];
    for (const depth of [0.5, 0.999]) {
      const before = Math.round(count * (1 - depth));
      const start = performance.now();
      const answer = await fetch(`/_versions/list?limit=100&before=${before}`).then((r) => r.json());
      times.push({ depth, ms: performance.now() - start, rows: answer.versions.length });
    }
    return times;
  }, versions);
  const whole = await page.evaluate(async () => {
    const start = performance.now();
    const response = await fetch('/_versions/list');
    const text = await response.text();
    const answered = performance.now();
    const rows = JSON.parse(text).versions.length;
    return { answer: answered - start, parse: performance.now() - answered, bytes: text.length, rows };
  });

  // "View" of the newest version, the 5 MB text.
  const views = [];
  for (let i = 0; i < runs; i++) {
    await page.evaluate(() => window.__mdOpenVersionHistory());
    await page.waitForSelector(ROW);
    views.push(await page.evaluate((row) => {
      const start = performance.now();
      document.querySelector(`${row} [data-action="view"]`).click();
      return window.__benchPainted('#__md_viewer .cm-content .cm-line', start);
    }, ROW));
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_viewer', { state: 'detached' });
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_dialog_versions', { state: 'detached' });
  }
  const id = await page.evaluate(() => fetch('/_versions/list?limit=1').then((r) => r.json()).then((a) => a.versions[0].id));
  const parts = [];
  for (let i = 0; i < runs; i++) {
    parts.push(await page.evaluate(async (version) => {
      const start = performance.now();
      const response = await fetch('/_versions/content', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ id: version })
      });
      const headed = performance.now();
      const body = await response.text();
      const answered = performance.now();
      const text = JSON.parse(body).text;
      const parsed = performance.now();
      // The view as it was: the text in a <pre> of a full-window viewer.
      const pre = window.__mdUi.el('pre', '__md_version_text', text);
      const shown = window.__mdUi.viewer({ name: 'version', stage: pre });
      const painted = await new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()))));
      shown.close();
      return { answer: answered - start, headers: headed - start, parse: parsed - answered, pre: painted - parsed, length: text.length };
    }, id));
  }

  console.log(`version history of ${versions.toLocaleString('en')} versions; the newest one ${(parts[0].length / 1048576).toFixed(1)} MB of text;`);
  console.log(`load average ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores (medians of ${runs}):`);
  console.log(`  panel open, call to the first versions painted: ${ms(median(opens))} (first page ${(firstPageBytes / 1024).toFixed(0)} KB)`);
  console.log(`  next page, scroll to its versions painted:      ${ms(median(nextPages))}`);
  for (const page_ of deep) console.log(`  a page at ${(page_.depth * 100).toFixed(1)} % of the history: ${ms(page_.ms)} (${page_.rows} versions)`);
  console.log(`  the whole list in one answer: ${ms(whole.answer)} to answer, ${ms(whole.parse)} to parse, ` +
    `${(whole.bytes / 1048576).toFixed(1)} MB, ${whole.rows.toLocaleString('en')} versions`);
  console.log(`  View of the 5 MB version, click to its text painted: ${ms(median(views))}`);
  console.log(`    of which the content route answers in ${ms(median(parts.map((p) => p.answer)))} ` +
    `(its headers in ${ms(median(parts.map((p) => p.headers)))}), its JSON parses in ${ms(median(parts.map((p) => p.parse)))}`);
  console.log(`    the text in a <pre> instead of the source view: ${ms(median(parts.map((p) => p.pre)))} to paint`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
