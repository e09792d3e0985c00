// Split source editing under headless chromium against the real server, on a document of 10,000
// lines: the editor's open time (first open, with its scripts to load, and later ones), the time from
// a keystroke to the editor's next painted frame, from a keystroke to the preview's painted frame
// showing it (one key at a time), and from the last key of a burst to the preview showing the burst.
// Every time is taken inside the page, from keydown's time stamp to the start of the frame that
// paints the change (the editor's own; for the preview, its frame after the new blocks are in), so
// the bench's own round trips do not count. Prints median and p95 with the machine's load. With
// BENCH_NO_PREVIEW=1 the preview shows nothing new (the same keys, 150 ms apart where the preview would
// be awaited): the editor's own cost, to set the figure with the preview against.
//   QUELTO_E2E_SERVER=build/tests/e2e/quelto_e2e_server node bench/split_editor_latency.mjs [keys=60] [bursts=12]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openTabPage, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { longDocument, summary } from './page_bench.mjs';

const keys = Number(process.argv[2] || 60);
const bursts = Number(process.argv[3] || 12);
const noPreview = process.env.BENCH_NO_PREVIEW === '1';
const LINES = 10000;
const EDIT_LINE = 5003;  // a paragraph in the middle of the document

const work = tempDir('quelto-split-bench-');
const file = path.join(work, 'long.md');
const text = longDocument({ lines: LINES });
fs.writeFileSync(file, text);
const paragraphLine = text.split('\n').findIndex((line, i) => i + 1 >= EDIT_LINE && line.startsWith('Paragraph')) + 1;
const server = await startServer(file);
// Frames start as soon as the page's thread is free rather than on a 60 Hz clock: waiting for the
// clock alone gives a bare text area a p95 of 16.5 ms from keydown to its frame, whatever the page does.
const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
try {
  const { page } = await openTabPage(browser.context, server);
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs);
  await page.evaluate(() => window.__mdLoadEditJs());  // the stub loads it at an idle moment anyway

  // Open time: F3's keydown to the first frame painted with the editor in it.
  async function openTime() {
    await page.evaluate(() => {
      window.__benchOpen = new Promise((resolve) => {
        document.addEventListener('keydown', (event) => {
          const start = event.timeStamp;
          const watch = new MutationObserver(() => {
            if (!document.querySelector('#__md_split .cm-content')) return;
            watch.disconnect();
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
          });
          watch.observe(document.body, { childList: true, subtree: true });
        }, { capture: true, once: true });
      });
    });
    await page.keyboard.press('F3');
    return page.evaluate(() => window.__benchOpen);
  }
  const loadBefore = os.loadavg()[0];
  const firstOpen = await openTime();
  await page.frameLocator('#__md_split_frame').locator(`[data-md-line="${paragraphLine}"]`).waitFor();
  await page.keyboard.press('Escape');
  await page.waitForSelector('#__md_split', { state: 'detached' });
  const laterOpens = [];
  for (let i = 0; i < 5; i++) {
    laterOpens.push(await openTime());
    await page.frameLocator('#__md_split_frame').locator(`[data-md-line="${paragraphLine}"]`).waitFor();
    if (i < 4) {
      await page.keyboard.press('Escape');
      await page.waitForSelector('#__md_split', { state: 'detached' });
    }
  }

  // The cursor at the end of the paragraph, the editor scrolled there (the preview follows).
  await page.evaluate((line) => {
    const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
    const at = view.state.doc.line(line).to;
    view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    view.focus();
  }, paragraphLine);
  await page.waitForTimeout(500);

  // Records, per keydown, the editor's next painted frame, and resolves `shown(suffix)` once the
  // preview's paragraph ends with the suffix and a frame of the preview has been painted.
  await page.evaluate(({ line, noPreview }) => {
    const frame = document.querySelector('#__md_split_frame').contentWindow;
    window.__bench = { editor: [], lastKey: 0 };
    document.addEventListener('keydown', (event) => {
      const start = event.timeStamp;
      window.__bench.lastKey = start;
      requestAnimationFrame(() => window.__bench.editor.push(performance.now() - start));
    }, true);
    window.__benchShown = (suffix) => new Promise((resolve) => {
      const check = () => {
        const block = frame.document.querySelector(`[data-md-line="${line}"]`);
        if (!block || !block.textContent.endsWith(suffix)) return false;
        watch.disconnect();
        const start = window.__bench.lastKey;
        frame.requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
        return true;
      };
      const watch = new MutationObserver(check);
      watch.observe(frame.document.body, { childList: true, subtree: true, characterData: true });
      check();
    });
    if (noPreview) {
      frame.__mdShowText = () => Promise.resolve(true);
      window.__benchShown = () => new Promise((resolve) => setTimeout(() => resolve(NaN), 150));
    }
  }, { line: paragraphLine, noPreview });

  const letters = 'abcdefghijklmnopqrstuvwxyz';
  let typed = '';
  const perKey = [];
  for (let i = 0; i < keys; i++) {
    const letter = letters[i % letters.length];
    typed += letter;
    const shown = page.evaluate((suffix) => window.__benchShown(suffix), typed.slice(-12));
    await page.keyboard.press(letter);
    perKey.push(await shown);
  }
  const afterBurst = [];
  for (let b = 0; b < bursts; b++) {
    let burst = ' ';
    for (let i = 0; i < 20; i++) burst += letters[(b + i) % letters.length];
    typed += burst;
    const shown = page.evaluate((suffix) => window.__benchShown(suffix), typed.slice(-12));
    await page.keyboard.type(burst, { delay: 30 });
    afterBurst.push(await shown);
  }
  const editorPaint = await page.evaluate(() => window.__bench.editor);

  console.log(`split editor on a document of ${LINES} lines (${(text.length / 1024).toFixed(0)} KiB), editing line ${paragraphLine},`);
  console.log(`load average ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores:`);
  console.log(`  open (F3 to editor painted): first ${firstOpen.toFixed(1)} ms; later ${summary(laterOpens)}`);
  console.log(`  keystroke to editor painted:  ${summary(editorPaint)}   goal: under 16 ms`);
  if (noPreview) {
    console.log('  (the preview shows nothing new: the editor alone)');
  } else {
    console.log(`  keystroke to preview painted: ${summary(perKey)}`);
    console.log(`  typing stops to preview painted (bursts of 20 keys, 30 ms apart): ${summary(afterBurst)}   goal: under 150 ms`);
  }
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
